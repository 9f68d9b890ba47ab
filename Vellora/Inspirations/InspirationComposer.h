#pragma once

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QMenu;
class QPlainTextEdit;

namespace vellora {

class AppButton;
class InspirationRecorder;
class InspirationStore;
class ThemedLabel;

// The input bar through which ideas enter the jar: a typed thought goes in
// with Return or the arrow, a spoken one is recorded and transcribed by the
// page's recorder; either way the store organises and files it. A menu at
// the left pins the category of the next ideas.
class InspirationComposer : public QWidget {
    Q_OBJECT

public:
    static inline const QStringList suggestions{QStringLiteral("刚想到一个点子…"), QStringLiteral("今天读到一句话…"),
                                                QStringLiteral("周末可以试试…")};
    static constexpr int micSize = 38;
    static constexpr int suggestionFadeMs = 200;

    InspirationComposer(InspirationStore &store, InspirationRecorder &recorder, QWidget *parent = nullptr);
    ~InspirationComposer() override;

    QString text() const;
    void setText(const QString &text);
    const std::optional<QString> &categoryID() const { return m_categoryID; }
    void setCategoryID(std::optional<QString> id);
    const std::optional<QString> &hint() const { return m_hint; }

    bool isRecording() const;
    bool isTyped() const;
    bool isOrganizing() const;

    void submitText();
    void toggleRecording();
    // The menu as it would open now: "让 AI 归类", then one item per category.
    QMenu *categoryMenu();
    // The label of the menu button: the chosen category, or "自动归类".
    QString menuLabel() const;

    // The parts tests and pictures look at.
    QPlainTextEdit *field() const { return m_field; }
    QWidget *micButton() const { return m_mic; }
    QWidget *strip() const { return m_strip; }
    QWidget *suggestionRow() const { return m_suggestions; }
    AppButton *cancelButton() const { return m_cancel; }
    // What the recording strip shows as words.
    QString liveWords() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void setHint(std::optional<QString> hint);
    void fitField();

    InspirationStore &m_store;
    InspirationRecorder &m_recorder;
    std::optional<QString> m_categoryID;
    std::optional<QString> m_hint;
    std::optional<QUuid> m_voiceRoute;

    ThemedLabel *m_hintLabel;
    QWidget *m_suggestions;
    QWidget *m_bar;
    QWidget *m_menuButton;
    QPlainTextEdit *m_field;
    QWidget *m_strip;
    AppButton *m_cancel;
    QWidget *m_mic;
    QPointer<QMenu> m_menu;
};

} // namespace vellora
