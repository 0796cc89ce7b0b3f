#pragma once

#include <QString>

// The files that hold patient data: the data folder, the embedded database and its side
// files, and backups are readable by their owner only.
namespace vireo {

// Creates the folder (with its parents) when missing and makes a new folder readable by its
// owner only (0700). Returns false when it cannot be created.
bool createPrivateFolder(const QString &path);

// Creates an empty file readable by its owner only (0600) when none exists, so that SQLite,
// which gives its side files the database's mode, keeps every file of it private.
bool createPrivateFile(const QString &path);

// Why an existing SQLite database file cannot be used, in words a user can act on: the file,
// the reason and what to do. Empty when the file can be opened (or does not exist yet). The
// file is read, never changed.
QString sqliteFileProblem(const QString &path);

// The same words for a failure that the driver reported while opening the file.
QString sqliteOpenFailureText(const QString &path, const QString &driverText);

} // namespace vireo
