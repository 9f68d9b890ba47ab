#pragma once

#include "records/Inspirations.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;
class QVariantAnimation;

namespace vellora {

class AppButton;
class AudioChip;
class ThemedLabel;

// One idea on the timeline: read it, open its raw words, edit it in place,
// re-file, re-organise, copy, reveal its recording or delete it. The card
// never writes the idea; every change leaves through a callback.
class InspirationCard : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(std::optional<QString> categoryID)> onCategory;
        std::function<void()> onReorganize;
        std::function<void()> onDelete;
        std::function<void(QString title, QString content, QStringList tags, QString raw)> onSave;
    };

    // What save() hands on.
    struct Saved {
        QString title;
        QString content;
        QStringList tags;
        QString raw;
        bool operator==(const Saved &) const = default;
    };

    static constexpr double radius = 16;

    InspirationCard(halvero::Inspiration item, std::optional<halvero::InspirationCategory> category,
                    QList<halvero::InspirationCategory> categories, std::optional<QString> audioPath,
                    bool highlighted, Callbacks callbacks, QWidget *parent = nullptr);
    ~InspirationCard() override;

    // The page hands over the idea as the store has it now; an open editor
    // keeps what is typed.
    void setItem(halvero::Inspiration item, std::optional<halvero::InspirationCategory> category,
                 QList<halvero::InspirationCategory> categories, std::optional<QString> audioPath);
    void setHighlighted(bool highlighted);

    // Splits at spaces, commas, number signs and line feeds; each tag once.
    static QStringList cleanTags(const QString &text);
    // The plain text "拷贝内容" puts on the clipboard.
    static QString copyText(const halvero::Inspiration &item);

    const halvero::Inspiration &item() const { return m_item; }
    bool highlighted() const { return m_highlighted; }
    bool isEditing() const { return m_editing; }
    bool showRaw() const { return m_showRaw; }
    void setShowRaw(bool show);
    void setHover(bool hover);

    void startEditing();
    void cancelEditing();
    // The values save() would hand on now.
    Saved saved() const;
    void save();
    bool canSave() const;
    void copyContent() const;
    void revealRecording();
    // The card menu as it would open now.
    QMenu *menuItems(QWidget *parent);
    QMenu *categoryMenu(QWidget *parent);
    QString categoryLabel() const;

    QLineEdit *titleField() const { return m_draftTitle; }
    QPlainTextEdit *contentField() const { return m_draftContent; }
    QLineEdit *tagsField() const { return m_draftTags; }
    QPlainTextEdit *rawField() const { return m_draftRaw; }
    AppButton *saveButton() const { return m_saveButton; }
    AudioChip *audioChip() const { return m_audioChip; }
    QWidget *actionGroup() const { return m_actions; }
    QWidget *rawQuote() const { return m_quote; }
    QString tagsText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tags beside the category, or below when they do not fit there.
    void placeTags();

private:
    void buildReading();
    void buildEditor();
    void refresh();
    void updateActions();
    QColor barColor() const;
    QColor borderColor() const;
    void glide(double &level, QPointer<QVariantAnimation> &motion, double target, int milliseconds);

    halvero::Inspiration m_item;
    std::optional<halvero::InspirationCategory> m_category;
    QList<halvero::InspirationCategory> m_categories;
    std::optional<QString> m_audioPath;
    bool m_highlighted;
    Callbacks m_callbacks;

    bool m_showRaw = false;
    bool m_hover = false;
    bool m_editing = false;
    // How far the look has moved towards hovered and highlighted (0…1).
    double m_hoverLevel = 0;
    double m_highlightLevel = 0;
    QPointer<QVariantAnimation> m_hoverMotion;
    QPointer<QVariantAnimation> m_highlightMotion;
    // What the buffers were loaded with, so a field left alone keeps the
    // idea's value of the moment it is saved.
    Saved m_loaded;
    QString m_loadedTags;

    QWidget *m_reading;
    QLabel *m_title;
    QLabel *m_time;
    QTextEdit *m_content;
    QWidget *m_quote;
    QLabel *m_quoteText;
    QToolButton *m_chip;
    ThemedLabel *m_tags;
    AudioChip *m_audioChip = nullptr;
    QWidget *m_footer;
    QHBoxLayout *m_footerRow = nullptr;
    QHBoxLayout *m_tagsLine = nullptr;
    QWidget *m_actions;
    QToolButton *m_rawButton;

    QWidget *m_editor;
    QLabel *m_editTime;
    QLineEdit *m_draftTitle;
    QPlainTextEdit *m_draftContent;
    QLineEdit *m_draftTags;
    QPlainTextEdit *m_draftRaw;
    AudioChip *m_editAudioChip = nullptr;
    QWidget *m_editBar;
    AppButton *m_saveButton;
};

} // namespace vellora
