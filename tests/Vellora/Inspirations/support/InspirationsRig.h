#pragma once

#include "ModelRig.h"

#include "Inspirations/InspirationStore.h"
#include "Services/AIService.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vellora::test {

// An idea store on a temporary minutes folder, with its AI service reading
// the settings of a model rig (a loopback model server, no key, online), a
// fixed clock, a Trash inside the folder and a player that only notes what
// it was asked to stop. Recordings wait to be filed in the temporary folder.
struct InspirationsRig {
    InspirationsRig();

    ModelRig model;
    QTemporaryDir dir;
    std::unique_ptr<AIService> ai;
    QDateTime now;
    QStringList stopped;

    QString root() const { return dir.filePath(QStringLiteral("minutes")); }
    std::unique_ptr<InspirationStore> makeStore();
    // Captures and waits until the idea is stored.
    static void captureAndWait(InspirationStore &store, const QString &words,
                               const std::optional<QString> &audio = std::nullopt,
                               std::optional<double> duration = std::nullopt,
                               std::optional<QString> categoryID = std::nullopt, QDateTime now = {});
    // The organiser must not reach the model: the rules alone answer.
    void offline();
};

} // namespace vellora::test
