#pragma once

class QImage;

namespace vellora {

// Blurs the alpha channel of a premultiplied ARGB32 image in place, close
// to a Gaussian of the given radius in pixels. Meant for shadows that are
// drawn once per outline and then reused.
void blurAlpha(QImage &image, int radius);

} // namespace vellora
