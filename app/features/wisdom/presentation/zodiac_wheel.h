#pragma once

#include "features/wisdom/domain/zodiac.h"

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace velk {

// The engraved dial of the twelve signs with one lit, as a screen part: a square of at most 352
// px, centred. A gleam runs once around the rim when it is first shown (not under reduced
// motion). The dial itself is one cached picture, redrawn only when the sign, the theme's
// brightness, the locale, the size or the pixel ratio changes; the gleam's frames only blit it.
class ZodiacWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxSide = 352;
    static constexpr int gleamMs = 640;

    explicit ZodiacWheel(ZodiacSign sign, QWidget* parent = nullptr);

    ZodiacSign sign() const { return m_sign; }
    void setSign(ZodiacSign sign);
    // The locale the labels are written in; the catalog's by default.
    QString localeName() const;
    void setLocaleName(const QString& name);

    // The square the dial is drawn in.
    QRect dialRect() const;
    // Whether a gleam is (or will be) shown; false under reduced motion.
    bool hasGleam() const { return m_animation != nullptr; }
    bool isGleaming() const;
    qreal gleamProgress() const { return m_gleam; }
    // How many times the dial picture has been drawn (not blitted).
    int dialRenders() const { return m_renders; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QPixmap& dial();

    ZodiacSign m_sign;
    QString m_localeName;
    QVariantAnimation* m_animation = nullptr;
    qreal m_gleam = 0;
    bool m_started = false;
    int m_renders = 0;

    struct CacheKey {
        ZodiacSign sign = ZodiacSign::aries;
        bool dark = false;
        QString locale;
        int side = 0;
        qreal ratio = 0;
        bool operator==(const CacheKey&) const = default;
    };
    CacheKey m_key;
    QPixmap m_cache;
};

} // namespace velk
