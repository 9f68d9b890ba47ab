#pragma once

#include "Support/CardSurface.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vellora {

class AppButton;
class DueButton;
class OwnerButton;
class ThemedLabel;
class TodoCheckbox;
class TodoStore;
class VoiceInput;

// The last ten levels as small capsules, oldest first.
class VoiceBars : public QWidget {
    Q_OBJECT

public:
    static constexpr int shown = 10;
    static constexpr int changeMs = 80;

    explicit VoiceBars(QWidget *parent = nullptr);
    // New levels: the bars grow or shrink to them linearly over changeMs
    // (at once without motion or off screen).
    void setLevels(const QList<float> &levels);
    const QList<float> &levels() const { return m_levels; }
    // The bar heights drawn now, oldest first.
    QList<double> heights() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<float> m_levels;
    QList<double> m_from;
    double m_progress = 1;
    QVariantAnimation *m_change;
};

// A multi-line field that submits on Return and breaks a line on
// Shift+Return, growing between a minimum and a maximum of lines.
class SubmitTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    SubmitTextEdit(int minLines, int maxLines, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_minLines;
    int m_maxLines;
};

// The card at the top of the to-do page: free text, typed or dictated, is
// split into drafts, which are ticked, edited and then added.
class TodoComposer : public CardFrame {
    Q_OBJECT

public:
    static constexpr double dictationSilence = 2.6;

    TodoComposer(TodoStore &store, VoiceInput &voice, QStringList recent, std::function<void()> onLinkNotes,
                 std::function<void(const QString &)> onAdded, QWidget *parent = nullptr);
    ~TodoComposer() override;

    void setRecent(const QStringList &recent);
    void recognize();
    void toggleVoice();
    void confirm();
    void discard();

    QString text() const;
    void setText(const QString &text);
    bool busy() const { return m_busy; }
    bool listeningShown() const;
    std::optional<QString> hint() const { return m_hint; }
    const QSet<QUuid> &picked() const { return m_picked; }
    void togglePicked(const QUuid &id);
    std::optional<QUuid> voiceRoute() const { return m_voiceRoute; }

    SubmitTextEdit *editor() const { return m_editor; }
    QLabel *placeholder() const { return m_placeholder; }
    AppButton *linkButton() const { return m_link; }
    QAbstractButton *voiceButton() const { return m_voiceButton; }
    AppButton *recognizeButton() const { return m_recognize; }
    AppButton *addButton() const { return m_add; }
    AppButton *discardButton() const { return m_discard; }
    QWidget *draftBlock() const { return m_draftBlock; }
    // The editors of one draft row, for the page's tests.
    struct DraftRow {
        QWidget *row = nullptr;
        TodoCheckbox *checkbox = nullptr;
        QPlainTextEdit *title = nullptr;
        DueButton *due = nullptr;
        OwnerButton *owner = nullptr;
    };
    DraftRow draftRow(const QUuid &id) const { return m_draftRows.value(id); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHint(std::optional<QString> hint);
    void refreshState();
    void refreshDrafts();
    DraftRow makeDraftRow(const QUuid &id);

    TodoStore &m_store;
    VoiceInput &m_voice;
    QStringList m_recent;
    std::function<void()> m_onLinkNotes;
    std::function<void(const QString &)> m_onAdded;
    bool m_busy = false;
    bool m_listening = false;
    int m_session = -1;
    std::optional<QString> m_hint;
    QSet<QUuid> m_picked;
    QList<QUuid> m_draftIDs;
    std::optional<QUuid> m_voiceRoute;

    SubmitTextEdit *m_editor;
    QLabel *m_placeholder;
    AppButton *m_link;
    QAbstractButton *m_voiceButton;
    VoiceBars *m_bars;
    ThemedLabel *m_hintLabel;
    AppButton *m_recognize;
    QWidget *m_draftBlock;
    ThemedLabel *m_draftCount;
    ThemedLabel *m_draftSource;
    AppButton *m_discard;
    AppButton *m_add;
    QVBoxLayout *m_draftList;
    QHash<QUuid, DraftRow> m_draftRows;
};

} // namespace vellora
