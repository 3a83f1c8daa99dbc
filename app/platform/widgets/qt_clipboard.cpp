/*
 * Reads and writes the system clipboard, keeping long waits for another X client away from the UI
 * thread. On the xcb platform, capped text reads and the listing of image formats run on a small
 * pool, and the coroutine resumes with the result; elsewhere, or when the X reader reports itself
 * unavailable, QClipboard is asked directly. Writes go through QClipboard. A paste reports failure
 * as an outcome to its callback, while the QtClipboard methods throw ClipboardError.
 */
#include "platform/widgets/qt_clipboard.h"

#include "platform/widgets/x11_clipboard_reader.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace velk {

namespace {

QClipboard* systemClipboard()
{
    // Only a running QGuiApplication has a clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

QByteArray encodeClipboardPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save gives an empty array, which imagePng() turns into a ClipboardError.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Reads of the X clipboard wait on the owner for up to their deadline: a pool of their own so that a
// slow owner holds no other work.
QThreadPool& clipboardReadPool()
{
    // Never deleted: QThreadPool's destructor waits for running tasks, so destroying a static pool
    // at exit could hold the exit until a blocked read ends.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        // With two threads, a third read queues until one of the others ends.
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

// Whether the clipboard is X's, which the worker reads over its own connection.
bool readsX11Aside()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

template <typename Read> auto readAside(Read read)
{
    return QtConcurrent::run(&clipboardReadPool(), std::move(read));
}

// Qt's own read, for where the X reader cannot run.
PastedText qtPaste(PasteSource source)
{
    QClipboard* clipboard = systemClipboard();
    const QClipboard::Mode mode =
        source == PasteSource::selection ? QClipboard::Selection : QClipboard::Clipboard;
    // Asking for the selection on a system without one gives the default outcome, none, rather
    // than the clipboard's text.
    if (!clipboard || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return {};
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return {};
    QString text = data->text();
    if (text.isEmpty())
        return {};
    return {PastedText::Outcome::text, std::move(text), false};
}

// The parameters are taken by value because the coroutine frame must own them across the co_await.
// The QPointer turns null if the receiver is destroyed during the wait.
QCoro::Task<> deliverClipboardText(QPointer<QObject> receiver, qsizetype byteCap, PasteSource source,
                                   std::function<void(PastedText)> done)
{
    PastedText pasted;
    if (readsX11Aside()) {
        const X11Selection selection =
            source == PasteSource::selection ? X11Selection::primary : X11Selection::clipboard;
        auto reading = readAside([byteCap, selection] {
            return readX11ClipboardText(byteCap, QtClipboard::x11ReadDeadline, selection);
        });
        X11ClipboardText read = co_await reading;
        switch (read.outcome) {
        case X11ClipboardText::Outcome::text:
            // An empty text leaves the outcome at none, as qtPaste() does, so a caller never gets
            // the text outcome with nothing in it.
            if (!read.text.isEmpty())
                pasted = {PastedText::Outcome::text, std::move(read.text), read.cut};
            break;
        case X11ClipboardText::Outcome::none:
            break;
        case X11ClipboardText::Outcome::failed:
            pasted.outcome = PastedText::Outcome::unreadable;
            break;
        // The only X outcome that may fall back to Qt. After failed, the same owner would be
        // waited on again, this time on the UI thread.
        case X11ClipboardText::Outcome::unavailable:
            pasted = qtPaste(source);
            break;
        }
    } else {
        pasted = qtPaste(source);
    }
    // With the receiver gone, the callback is not called at all, so it may use what the receiver
    // owns.
    if (receiver)
        done(std::move(pasted));
}

// Besides MIME names, X owners may offer pictures under the older targets PIXMAP and BITMAP. The
// comparison is case-sensitive.
bool offersImage(const QStringList& targets)
{
    return std::any_of(targets.cbegin(), targets.cend(), [](const QString& name) {
        return name.startsWith(u"image/") || name == u"PIXMAP" || name == u"BITMAP";
    });
}

} // namespace

void readClipboardText(QObject* receiver, qsizetype byteCap, PasteSource source,
                       std::function<void(PastedText)> done)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Where Qt is asked directly nothing suspends, so `done` is called before this
    // function returns.
    deliverClipboardText(receiver, byteCap, source, std::move(done));
}

QCoro::Task<> QtClipboard::setText(QString text, ClipboardContent content)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        throw ClipboardError(QStringLiteral("No clipboard is available"));
    auto* data = new QMimeData;
    data->setText(text);
    if (content == ClipboardContent::secret)
        data->setData(QString::fromLatin1(passwordManagerHint), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data here, so it must not be deleted or touched
    // afterwards.
    clipboard->setMimeData(data, QClipboard::Clipboard);

    // The platform may refuse the data silently; only what reads back counts as copied.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    if (!now || !now->hasText() || now->text() != text)
        throw ClipboardError(QStringLiteral("The clipboard did not keep the text"));
    co_return;
}

QCoro::Task<std::optional<QString>> QtClipboard::text()
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        throw ClipboardError(QStringLiteral("No clipboard is available"));
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        co_return std::nullopt;
    co_return data->text();
}

QCoro::Task<std::optional<QString>> QtClipboard::textUpTo(qsizetype byteCap)
{
    if (readsX11Aside()) {
        auto reading = readAside([byteCap] { return readX11ClipboardText(byteCap, x11ReadDeadline); });
        X11ClipboardText read = co_await reading;
        // An empty text counts as no text.
        if (read.outcome == X11ClipboardText::Outcome::text)
            co_return read.text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(read.text));
        if (read.outcome == X11ClipboardText::Outcome::none)
            co_return std::nullopt;
        // Qt would wait on the same owner again, on the UI thread.
        if (read.outcome == X11ClipboardText::Outcome::failed)
            throw ClipboardError(QStringLiteral("The clipboard's owner did not hand over its text"));
    }
    // Reached when the platform is not xcb or the X reader was unavailable; the other outcomes
    // have returned or thrown above.
    auto reading = text();
    co_return co_await reading;
}

QCoro::Task<std::optional<QByteArray>> QtClipboard::imagePng()
{
    if (readsX11Aside()) {
        // Asking Qt whether there is a picture waits on the owner on this thread and loads every image
        // plugin: a text's owner is told apart aside first.
        auto listing = readAside([] { return readX11ClipboardTargets(x11ReadDeadline); });
        const X11ClipboardTargets targets = co_await listing;
        if (targets.outcome == X11ClipboardTargets::Outcome::none)
            co_return std::nullopt;
        if (targets.outcome == X11ClipboardTargets::Outcome::failed)
            throw ClipboardError(QStringLiteral("The clipboard's owner did not list its formats"));
        // Targets of UTF8_STRING and text/html end here without a picture, while image/png or
        // PIXMAP goes on to Qt. An unavailable reader lists nothing that could be judged, so it
        // goes on to Qt as well.
        if (targets.outcome == X11ClipboardTargets::Outcome::listed && !offersImage(targets.names))
            co_return std::nullopt;
    }
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        throw ClipboardError(QStringLiteral("No clipboard is available"));
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        co_return std::nullopt;
    const QString png = QStringLiteral("image/png");
    // PNG data the owner offers is passed on byte for byte, without decoding. If it comes back
    // empty, the decoded image below is tried instead.
    if (data->hasFormat(png)) {
        QByteArray bytes = data->data(png);
        if (!bytes.isEmpty())
            co_return bytes;
    }
    if (!data->hasImage())
        co_return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The clipboard claimed an image but gave none that decodes: an error, unlike the plain
    // absence of a picture above.
    if (image.isNull())
        throw ClipboardError(QStringLiteral("The clipboard image could not be read"));
    // Encoding a large picture takes a while: off the UI thread.
    auto encoding = QtConcurrent::run(encodeClipboardPng, image);
    // The worker holds its own QImage, so the clipboard may change during the encoding; `data`
    // must not be used after this point.
    QByteArray encoded = co_await encoding;
    if (encoded.isEmpty())
        throw ClipboardError(QStringLiteral("The clipboard image could not be encoded"));
    co_return encoded;
}

} // namespace velk
