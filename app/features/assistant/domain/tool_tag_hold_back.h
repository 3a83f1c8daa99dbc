#pragma once

#include <QString>

#include <optional>

namespace velk {

// Holds back the start of a streamed reply while it may still become the tool tag, so a proposal
// never flashes up as raw text: once the reply (past leading white space) starts with the tag it
// is routed and nothing more of its content is shown; as soon as it stops matching the tag, the
// held characters are let through.
class ToolTagHoldBack {
public:
    // Starts watching; until then every piece goes through unchanged.
    void watch()
    {
        m_held = QString();
        m_blank = 0;
    }

    // The part of a content piece to show now (possibly empty).
    QString take(const QString& piece);

    bool routed() const { return m_routed; }
    // The characters held back; none while not watching.
    const std::optional<QString>& held() const { return m_held; }

private:
    std::optional<QString> m_held;
    // How much of the held text is leading white space, so a long run is scanned once.
    qsizetype m_blank = 0;
    bool m_routed = false;
};

} // namespace velk
