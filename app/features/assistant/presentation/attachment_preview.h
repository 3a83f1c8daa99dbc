#pragma once

#include "features/ai/domain/assistant_attachment.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace velk {

// One attachment as the composer's strip and a sent entry show it: an image as a 64 × 64 tile
// (decoded at 128 px wide off the UI thread, a broken-image sign when it does not decode), any
// other file as a chip with its name. With onRemove it carries a remove button.
class AttachmentPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTile = 64;
    static constexpr int kThumbnailWidth = 128;

    AttachmentPreview(const AssistantAttachment& attachment, std::function<void()> onRemove = {},
                      QWidget* parent = nullptr);

    bool isImage() const { return m_image; }
    bool removable() const { return m_remove != nullptr; }
    QToolButton* removeButton() const { return m_remove; }
    // The thumbnail once decoded; a null image when decoding failed; none while it runs.
    const std::optional<QImage>& thumbnail() const { return m_thumbnail; }
    QString name() const { return m_name; }

    // The bytes decoded no wider than `width` and no taller than four widths (a declared size of
    // one pixel by a million would otherwise decode at full height); a null image when they are
    // not an image.
    static QImage decodeScaled(const QByteArray& bytes, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeRemoveButton();
    QCoro::Task<> decode(QByteArray bytes);

    QString m_name;
    bool m_image;
    std::optional<QImage> m_thumbnail;
    QLabel* m_label = nullptr;
    QToolButton* m_remove = nullptr;
};

} // namespace velk
