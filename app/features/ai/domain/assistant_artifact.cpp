/*
 * Finds the images, videos and files that an assistant reply offers and gives each an address, a
 * save name, a kind and, if known, a MIME type. collect() takes addresses from the structured
 * candidates first and from the Markdown text after that, and hands each with its hints to
 * fromSource(). That function refuses the address or settles type, kind and name, in this order,
 * as each builds on the one before. The helpers above them read data addresses and turn arbitrary
 * text into names that file systems accept.
 */
#include "features/ai/domain/assistant_artifact.h"

#include "features/ai/domain/markdown_tree.h"
#include "features/ai/domain/model_endpoint_resolver.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace velk {

namespace {

struct AssistantArtifactExtension {
    // Lower case and without the dot. Lookups compare exactly, so text must be lower-cased before
    // it is looked up.
    const char* extension;
    const char* mimeType;
};

// Searched from the top in both directions, so the order decides the way back from type to
// extension: image/jpeg gives "jpg" and text/plain gives "txt", never "jpeg" or "log". Adding a
// row means raising the size too; a size larger than the list would leave entries with null
// pointers.
constexpr std::array<AssistantArtifactExtension, 31> assistantArtifactExtensions{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"mov", "video/quicktime"},
    {"m4v", "video/x-m4v"},
    {"mkv", "video/x-matroska"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"txt", "text/plain"},
    {"md", "text/markdown"},
    {"csv", "text/csv"},
    {"tsv", "text/tab-separated-values"},
    {"json", "application/json"},
    {"xml", "application/xml"},
    {"log", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"rtf", "application/rtf"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
}};

int assistantArtifactDefaultPort(const QString& scheme)
{
    if (scheme == u"https")
        return 443;
    if (scheme == u"http")
        return 80;
    // QUrl also uses -1 for "no port", so under any other scheme a missing port equals only
    // another missing port.
    return -1;
}

// Text without a dot comes back whole: "photo.JPG" gives "jpg", and a bare "pdf" gives "pdf",
// which then counts as an extension.
QString assistantArtifactExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

// What follows "data:" up to the comma: the declared type and whether the content is base64.
struct AssistantArtifactDataHeader {
    QString mimeType;
    bool base64 = false;
};

// Gives nullopt when there is no comma, the type is malformed or the base64 does not decode.
// "data:image/PNG;base64,AAAA" gives image/png with base64 set.
std::optional<AssistantArtifactDataHeader> assistantArtifactDataHeader(const QString& source)
{
    const qsizetype comma = source.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // 5 is the length of "data:"; the caller has to make sure that the source starts with it.
    const QString header = source.mid(5, comma - 5);
    QStringList parts = header.split(u';');
    AssistantArtifactDataHeader out;
    // Only the last parameter can be the base64 mark, and the first part is always the type. So
    // "data:;base64,AAAA" has an empty type, which becomes text/plain below, as the data URL
    // standard has it.
    out.base64 = parts.size() > 1 && parts.last().trimmed().compare(u"base64", Qt::CaseInsensitive) == 0;
    out.mimeType = parts.first().trimmed().toLower();
    if (out.mimeType.isEmpty())
        out.mimeType = QStringLiteral("text/plain");
    static const QRegularExpression mimeShape(QStringLiteral("^[a-z0-9!#$&^_.+-]+/[a-z0-9!#$&^_.+-]+$"));
    if (!mimeShape.match(out.mimeType).hasMatch())
        return std::nullopt;
    const QByteArray content = source.mid(comma + 1).toLatin1();
    // Percent escapes go first, since +, / and = of the base64 text may be written that way. The
    // abort option makes a stray character an error; by default Qt would skip it. The decoded
    // bytes are only a check and are not kept.
    if (out.base64 && QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(content),
                                                     QByteArray::AbortOnBase64DecodingErrors)
                              .decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return out;
}

bool assistantArtifactIsDeviceName(const QString& name)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts: "con.tar.gz" names a device, "console.txt" does
    // not.
    const qsizetype dot = name.indexOf(u'.');
    return device.match(dot < 0 ? name : name.left(dot)).hasMatch();
}

// Control and format characters (U+0085, bidirectional and zero-width marks) cannot be seen in a
// name, and a lone surrogate cannot be written to a file system at all.
bool assistantArtifactInvisible(char32_t codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Other_Surrogate;
}

// Replaces characters that file names may not hold with "_", leaves out invisible ones and strips
// dots and blanks from both ends: ".a/b?.txt " becomes "a_b_.txt". The result can be empty, and
// the caller must then supply a name.
QString assistantArtifactCleanName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A full pair is judged as one code point. Taken singly, its halves would count as lone
        // surrogates and an emoji would vanish from the name.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            if (!assistantArtifactInvisible(QChar::surrogateToUcs4(c, name[i + 1]))) {
                out.append(c);
                out.append(name[i + 1]);
            }
            // Steps over the low half; the loop's own increment covers only the high one.
            ++i;
            continue;
        }
        // This test comes before the invisible one, so a tab turns into "_", while U+0085 or a
        // zero-width mark is dropped without a trace.
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' ||
            u == u'\\' || u == u'|' || u == u'?' || u == u'*')
            out.append(u'_');
        else if (!assistantArtifactInvisible(u))
            out.append(c);
    }
    // trimmed() removes every kind of white space; the loops then take off any mix of dots and
    // blanks, such as ". .".
    out = out.trimmed();
    qsizetype start = 0;
    while (start < out.size() && (out[start] == u'.' || out[start] == u' '))
        ++start;
    qsizetype end = out.size();
    while (end > start && (out[end - 1] == u'.' || out[end - 1] == u' '))
        --end;
    return out.mid(start, end - start);
}

// The UTF-8 length of the code point that starts at `i` (a whole pair for a surrogate pair).
qsizetype assistantArtifactUtf8Bytes(const QString& text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 4;
    // One byte for "a", two for "é", three for "€".
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// File systems take at most 255 bytes for a name: longer ones are cut before the extension, on a
// code point boundary. An "extension" too long to be one is cut with the rest.
QString assistantArtifactFitName(const QString& name)
{
    constexpr qsizetype maxNameBytes = 255;
    constexpr qsizetype maxExtensionBytes = 32;
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the very start opens no extension: the whole name is then the stem.
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() > maxExtensionBytes)
        extension.clear();
    QString stem = extension.isEmpty() ? name : name.left(dot);
    // For 300 letters "a" followed by ".pdf", 251 bytes are left for the stem, and the result has
    // exactly 255.
    const qsizetype room = maxNameBytes - extension.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < stem.size()) {
        const qsizetype next = assistantArtifactUtf8Bytes(stem, end);
        if (bytes + next > room)
            break;
        bytes += next;
        // Four bytes mean a surrogate pair, which is two QChars. Stepping over both keeps the cut
        // from splitting it.
        end += next == 4 ? 2 : 1;
    }
    stem.truncate(end);
    // Windows drops a name's trailing dots and blanks, so the saved name would not be this one.
    while (!stem.isEmpty() && (stem.back() == u'.' || stem.back() == u' '))
        stem.chop(1);
    return stem + extension;
}

std::optional<QString> assistantArtifactText(const JsonValue& value)
{
    return value.asString();
}

} // namespace

QString assistantArtifactKindName(AssistantArtifactKind kind)
{
    switch (kind) {
    case AssistantArtifactKind::image:
        return QStringLiteral("image");
    case AssistantArtifactKind::video:
        return QStringLiteral("video");
    case AssistantArtifactKind::file:
        break;
    }
    return QStringLiteral("file");
}

bool AssistantArtifact::isText() const
{
    if (!mimeType)
        return false;
    // Compared without parameters: fromSource cuts off anything after a semicolon before it stores
    // the type.
    return mimeType->startsWith(u"text/") || *mimeType == u"application/json" ||
           *mimeType == u"application/xml";
}

std::optional<QString> AssistantArtifact::mimeTypeOfExtension(const QString& extension)
{
    for (const auto& entry : assistantArtifactExtensions) {
        if (extension == QLatin1String(entry.extension))
            return QString::fromLatin1(entry.mimeType);
    }
    return std::nullopt;
}

std::optional<QString> AssistantArtifact::extensionOfMimeType(const QString& mimeType)
{
    for (const auto& entry : assistantArtifactExtensions) {
        if (mimeType == QLatin1String(entry.mimeType))
            return QString::fromLatin1(entry.extension);
    }
    return std::nullopt;
}

// A public host needs https. A local host is accepted only at the model service's own origin: if
// that is plain http on localhost port 8080, an address on port 8080 passes and one on 9090 does
// not.
bool AssistantArtifact::validRemote(const QUrl& address, const QUrl& endpoint)
{
    // An address that carries a user name or password is refused, even at the service's own
    // origin.
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    if (!ModelEndpointResolver::isLocalHost(address.host()))
        return address.scheme() == u"https";
    return sameOrigin(address, endpoint);
}

bool AssistantArtifact::sameOrigin(const QUrl& address, const QUrl& endpoint)
{
    // Missing ports are filled in from the scheme, so https without a port matches https with port
    // 443.
    return address.host() == endpoint.host() && address.scheme() == endpoint.scheme() &&
           address.port(assistantArtifactDefaultPort(address.scheme())) ==
               endpoint.port(assistantArtifactDefaultPort(endpoint.scheme()));
}

// Gives nullopt for an address that cannot be used or, if the hints ask for it, for one whose type
// stays unknown.
std::optional<AssistantArtifact> AssistantArtifact::fromSource(const QString& source, const Hints& hints,
                                                               const QUrl& endpoint)
{
    // Strict parsing refuses a malformed address instead of repairing it. Without a scheme it is a
    // relative link, which has nothing to be resolved against.
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    std::optional<QString> declaredType;
    QString lastSegment;
    if (url.scheme() == u"data") {
        // The header helper cuts the raw text at a fixed place, so the prefix is tested on that
        // text and not just on the parsed scheme.
        const auto header = source.startsWith(u"data:", Qt::CaseInsensitive)
                                ? assistantArtifactDataHeader(source)
                                : std::nullopt;
        // Data addresses with plain percent-encoded content are not taken, only base64 ones.
        if (!header || !header->base64)
            return std::nullopt;
        declaredType = header->mimeType;
    } else {
        if (!validRemote(url, endpoint))
            return std::nullopt;
        // The path is decoded first, so "my%20plan.pdf" gives the name "my plan.pdf". A path that
        // ends in a slash leaves the segment empty.
        const QString path = url.path(QUrl::FullyDecoded);
        lastSegment = path.mid(path.lastIndexOf(u'/') + 1);
    }

    const QString nameForExtension = hints.name ? *hints.name : lastSegment;
    // The first source that knows the type wins: the data address itself, then the hinted type
    // without its parameters, then the extension of the hinted name, and last the extension in the
    // address.
    std::optional<QString> mime = declaredType;
    if (!mime && hints.mimeType) {
        const QString cut = hints.mimeType->section(u';', 0, 0).trimmed().toLower();
        if (!cut.isEmpty())
            mime = cut;
    }
    if (!mime)
        mime = mimeTypeOfExtension(assistantArtifactExtensionOf(nameForExtension));
    // Reached, for example, when an alt text "Chart" served as the name: it has no known
    // extension, but the address may still end in "chart.png".
    if (!mime)
        mime = mimeTypeOfExtension(assistantArtifactExtensionOf(lastSegment));
    // Lets an ordinary link to a web page be passed over: "page.html" and "about" match no
    // extension in the table.
    if (hints.requireKnownType && !mime)
        return std::nullopt;

    AssistantArtifactKind kind;
    // The hinted type outranks the MIME type: something labelled a video stays one even if its
    // address ends in ".png".
    const QString type = hints.type.value_or(QString());
    if (type == u"image" || type == u"image_url" || type == u"output_image")
        kind = AssistantArtifactKind::image;
    else if (type == u"video" || type == u"video_url" || type == u"output_video")
        kind = AssistantArtifactKind::video;
    else if (!mime)
        kind = AssistantArtifactKind::file;
    else if (mime->startsWith(u"image/"))
        kind = AssistantArtifactKind::image;
    else if (mime->startsWith(u"video/"))
        kind = AssistantArtifactKind::video;
    else
        kind = AssistantArtifactKind::file;

    const std::optional<QString> typeExtension = mime ? extensionOfMimeType(*mime) : std::nullopt;
    // The name of last resort, such as "image.png", or plain "file" when nothing is known.
    const QString fallback =
        assistantArtifactKindName(kind) + (typeExtension ? u'.' + *typeExtension : QString());
    QString base;
    if (hints.name && !hints.name->trimmed().isEmpty())
        base = *hints.name;
    else if (!lastSegment.isEmpty())
        base = lastSegment;
    else
        base = fallback;
    // A name like "..." is empty after cleaning and gives way to the fallback. An extension is
    // added only to a name without any dot: "photo" of type image/png becomes "photo.png", while
    // "v1.2" stays as it is.
    const QString cleaned = assistantArtifactCleanName(base);
    QString fileName;
    if (cleaned.isEmpty())
        fileName = fallback;
    else if (typeExtension && !cleaned.contains(u'.'))
        fileName = cleaned + u'.' + *typeExtension;
    else
        fileName = cleaned;
    // A save name such as "con.txt" is a device on Windows, whatever the folder.
    if (assistantArtifactIsDeviceName(fileName))
        fileName.prepend(u'_');
    // The length is cut last, because the added extension and the "_" prefix make the name longer.
    return AssistantArtifact{url, assistantArtifactFitName(fileName), kind, mime};
}

// Structured candidates go first, so an address that appears again in the text keeps the name and
// type from the candidate, and the text only fills the places left below maxArtifacts.
QList<AssistantArtifact> AssistantArtifacts::collect(const QString& text, const QList<JsonValue>& candidates,
                                                     const QUrl& endpoint)
{
    QList<AssistantArtifact> artifacts;
    QSet<QString> seen;
    // Counts accepted artifacts; refused and repeated addresses use up no place.
    const auto full = [&] { return artifacts.size() >= maxArtifacts; };
    const auto add = [&](const QString& address, const AssistantArtifact::Hints& hints) {
        if (full())
            return;
        auto artifact = AssistantArtifact::fromSource(address, hints, endpoint);
        if (!artifact)
            return;
        // Compared after parsing and in encoded form, so two spellings that QUrl writes alike
        // count as one address.
        const QString key = artifact->uri.toString(QUrl::FullyEncoded);
        if (seen.contains(key))
            return;
        seen.insert(key);
        artifacts.append(std::move(*artifact));
    };

    for (const JsonValue& candidate : candidates) {
        if (full())
            break;
        if (const auto address = candidate.asString()) {
            add(*address, {});
            continue;
        }
        if (!candidate.isObject())
            continue;
        const JsonValue* image = candidate.find("image_url");
        if (!image)
            image = candidate.find("image");
        const JsonValue* video = candidate.find("video_url");
        if (!video)
            video = candidate.find("video");
        const JsonValue* file = candidate.find("file");
        if (!file)
            file = candidate.find("file_url");
        // A candidate gives at most one artifact. If it holds several targets, an image goes
        // before a video and a video before a file.
        const JsonValue* target = image ? image : video ? video : file;
        if (!target)
            continue;
        // The target is either an object with its own "url" or a bare string. For a string the
        // candidate's own keys are tried first, and the string itself is the last choice.
        const JsonValue& holder = target->isObject() ? *target : candidate;
        std::optional<QString> address = assistantArtifactText(holder["url"]);
        if (!address)
            address = assistantArtifactText(holder["download_url"]);
        if (!address)
            address = assistantArtifactText(holder["file_data"]);
        if (!address)
            address = target->asString();
        if (!address)
            continue;
        AssistantArtifact::Hints hints;
        // Names inside the target go before those of the candidate. The first one that is a string
        // wins; values of other types are skipped.
        for (const JsonValue* from :
             {&holder["filename"], &holder["name"], &candidate["filename"], &candidate["name"]}) {
            if (from->isString()) {
                hints.name = from->asString();
                break;
            }
        }
        // If the holder has the key at all, it decides, even when its value is not a string; the
        // candidate is then not asked.
        hints.mimeType =
            holder.contains("mime_type") ? holder["mime_type"].asString() : candidate["mime_type"].asString();
        // The key that held the target sets the type; what the candidate says about its own type
        // counts only for files.
        if (image)
            hints.type = QStringLiteral("image");
        else if (video)
            hints.type = QStringLiteral("video");
        else
            hints.type = candidate["type"].asString();
        add(*address, hints);
    }

    // A full list saves the work of parsing the Markdown.
    if (!full() && !text.isEmpty()) {
        const MarkdownTree tree = MarkdownTree::parse(text);
        for (const int index : tree.documentOrder()) {
            if (full())
                break;
            const MarkdownTree::Node& node = tree.node(index);
            if (node.name == u"img") {
                if (const auto src = node.attribute(QStringLiteral("src"))) {
                    AssistantArtifact::Hints hints;
                    // The alt text becomes the save name; a blank one gives way to the last part
                    // of the address.
                    hints.name = node.attribute(QStringLiteral("alt"));
                    hints.type = QStringLiteral("image");
                    add(*src, hints);
                }
            } else if (node.name == u"a") {
                if (const auto href = node.attribute(QStringLiteral("href"))) {
                    AssistantArtifact::Hints hints;
                    // Most links in a text lead to pages, so a link counts only when its address
                    // shows a known type. Its link text is not used as a name.
                    hints.requireKnownType = true;
                    add(*href, hints);
                }
            }
        }
    }
    return artifacts;
}

} // namespace velk
