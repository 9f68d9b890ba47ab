#pragma once

#include "Settings/ParseStage.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;

namespace vellora {

class ThemedLabel;

// The parse chain drawn as three boxes side by side, joined by chevrons,
// with the stage in use raised and a short status under every title.
class ParsePipeline : public QWidget {
    Q_OBJECT

public:
    using Detail = std::function<QString(ParseStage)>;

    ParsePipeline(ParseStage active, Detail detail, QWidget *parent = nullptr);

    ParseStage active() const { return m_active; }
    // Draws another stage as active and reads every status again.
    void refresh(ParseStage active);
    // The box of one stage.
    QWidget *node(ParseStage stage) const { return m_nodes.value(int(stage)); }
    QString detailText(ParseStage stage) const;

private:
    ParseStage m_active;
    Detail m_detail;
    QHash<int, QWidget *> m_nodes;
};

} // namespace vellora
