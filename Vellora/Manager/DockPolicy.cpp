#include "Manager/DockPolicy.h"

#include "Ball/DockIconAnimator.h"

namespace vellora {

namespace DockPolicy {

void update(QWidget *closing)
{
    // There is no activation policy to switch here; what remains is the
    // animated window icon, which runs only while an ordinary window shows.
    DockIconAnimator::shared().update(closing);
}

} // namespace DockPolicy
} // namespace vellora
