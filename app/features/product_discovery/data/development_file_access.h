#pragma once

#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace velk {

// A development file that could not be opened, read or written (the path is in the message).
class DevelopmentFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a picked development file, read in chunks on a worker thread. Reading stops, and
// DevelopmentFormatError "Development report is too large" is thrown, as soon as more than
// developmentFileMaxBytes would be read, for either kind of file. Only regular files are read (a
// pipe would never end). Throws DevelopmentFileError when the file cannot be read.
QCoro::Task<QByteArray> readDevelopmentFileBytes(QString path);

// The same followed by the strict reader, both on the worker thread. Throws what reading and
// decoding throw.
QCoro::Task<DevelopmentTask> readDevelopmentTaskFile(QString path);
QCoro::Task<DevelopmentReport> readDevelopmentReportFile(QString path);

// Writes the task's file to `path` in one piece (a failed write leaves what was there), on a
// worker thread. Throws DevelopmentFileError.
QCoro::Task<> writeDevelopmentTaskFile(QString path, DevelopmentTask task);

} // namespace velk
