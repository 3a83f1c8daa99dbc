#pragma once

#include <QString>

namespace velk {

class Clock;

// Every download makes a folder of its own under a root, named with this prefix and holding one
// file; the folder is what gets deleted, never the file alone.
inline constexpr const char* kUpdateDownloadPrefix = "velk-release-";
// Download folders older than this (48 hours) are removed before a new download.
inline constexpr qint64 kUpdateDownloadMaxAgeMicroseconds = 172800000000;

// Deletes the download folders in `root` (direct entries only) that were last modified more than
// 48 hours before now. A symbolic link is never followed or deleted, whatever its name; other
// entries are left alone. Throws UpdateStateError when the root is a link or cannot be listed.
void pruneUpdateDownloads(const QString& root, const Clock& clock);

// Makes `root` (with its parents, owner-only where it is new) and a new, uniquely named download
// folder inside it that only the user can enter; returns the folder's path. Throws
// UpdateStateError when either cannot be made or the root is a link.
QString makeUpdateDownloadFolder(const QString& root);

// Deletes a download folder and everything in it without following a symbolic link anywhere (a
// link is removed as a link). Failures of the file system (gone already, a file still in use) are
// ignored: a later pruning may get it.
void deleteUpdateDirectory(const QString& folder);

} // namespace velk
