#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velk {

// The bytes of a text that another program hands over in pieces (the X clipboard sends a large one
// as a run of chunks), held to a cap: past it the rest is refused and never stored, so a sender
// cannot grow our memory beyond what the receiver can use.
class CappedTransfer {
public:
    enum class Encoding { utf8, latin1 };

    explicit CappedTransfer(qsizetype byteCap);

    // Adds a piece; false once the cap is reached (what fits of this piece is kept, the rest and
    // every later piece are dropped), and the sender need not be read further.
    bool append(QByteArrayView piece);
    // Whether bytes past the cap were dropped.
    bool cut() const { return m_cut; }
    qsizetype size() const { return m_bytes.size(); }
    qsizetype cap() const { return m_cap; }
    const QByteArray& bytes() const { return m_bytes; }

    // The text of the bytes kept. After a cut a character split by the cap is left out rather than
    // shown as a replacement mark.
    QString text(Encoding encoding) const;

private:
    qsizetype m_cap;
    QByteArray m_bytes;
    bool m_cut = false;
};

// The length of `bytes` without a UTF-8 sequence left unfinished at its end.
qsizetype wholeUtf8Length(QByteArrayView bytes);

} // namespace velk
