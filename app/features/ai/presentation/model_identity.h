#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace velk {

class ElidedLabel;

// The line naming the model and the service behind an answer or a usage record, with the
// service's icon: its own image for the four recognised services, else the generic glyph.
class ModelIdentity : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 24;

    ModelIdentity(QString model, std::optional<QString> provider,
                  std::optional<QString> upstreamProvider = {}, std::optional<QString> requestedModel = {},
                  QWidget* parent = nullptr);

    // The image name for a provider text ("ai-provider-deepseek"), or none for the generic glyph.
    static std::optional<QString> iconNameFor(const std::optional<QString>& provider);
    // Where the images are read from: set by tests; otherwise the running engine's asset folder.
    static void setDirectory(const QString& path);
    static QString directory();

    // The decoded image for an icon name, or a null image while it is decoded (off the UI thread,
    // once per image) or when there is none; `decoded` runs on `context` once it is ready. For
    // views that paint the identity themselves.
    static QImage imageFor(const std::optional<QString>& iconName, QObject* context,
                           std::function<void()> decoded);

    // What the icon shows now, for tests.
    bool showsImage() const { return !m_image.isNull(); }
    // Whether the provider image is still being decoded, for tests.
    bool isDecoding() const { return m_decoding; }
    std::optional<QString> iconName() const { return m_iconName; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void paintIcon();

    QString m_model;
    std::optional<QString> m_provider;
    std::optional<QString> m_upstream;
    std::optional<QString> m_requested;
    std::optional<QString> m_iconName;
    QImage m_image;
    bool m_decoding = false;
    QLabel* m_icon = nullptr;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_service = nullptr;
    ElidedLabel* m_upstreamLine = nullptr;
    ElidedLabel* m_requestedLine = nullptr;
};

} // namespace velk
