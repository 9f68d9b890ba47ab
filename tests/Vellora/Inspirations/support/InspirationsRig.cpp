/*
 * Builds the store and AI service the idea tests run on, and captures ideas synchronously for
 * them.
 */
#include "InspirationsRig.h"

using namespace Qt::StringLiterals;

namespace vellora::test {

InspirationsRig::InspirationsRig()
{
    // The variable holds for the whole process, so the newest rig decides it.
    qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());
    ai = std::make_unique<AIService>(model.settings(), model.network, &model.onDevice);
    now = QDateTime(QDate(2025, 12, 16), QTime(10, 0));
}

std::unique_ptr<InspirationStore> InspirationsRig::makeStore()
{
    InspirationStore::Environment environment;
    // Both hooks point into the rig, which must outlive the store; now is read at each call, so a
    // test may change it.
    environment.clock = [this] { return now; };
    environment.stopPlaying = [this](const QString &path) { stopped.append(path); };
    environment.recordings = dir.path();
    return std::make_unique<InspirationStore>(root(), *ai, environment);
}

void InspirationsRig::captureAndWait(InspirationStore &store, const QString &words, const std::optional<QString> &audio,
                                     std::optional<double> duration, std::optional<QString> categoryID, QDateTime now)
{
    bool done = false;
    // Without a given time the wall clock is used, not the rig's now, which a static method cannot
    // reach.
    store.capture(words, audio, duration, std::move(categoryID),
                  now.isValid() ? now : QDateTime::currentDateTime(), [&] { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 15000))
        qFatal("the capture never finished");
}

void InspirationsRig::offline()
{
    model.settings().setParseMode(ParseMode::localOnly);
}

} // namespace vellora::test
