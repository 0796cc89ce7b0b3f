#pragma once

#include "db/Database.h"

// Tags that tie a document to its postings (column RNDT) and scratch lines to their line
// (column TmpRNDT), and the small text utilities the screens share.
namespace vireo {

// A tag of n characters: a capital letter, then digits and capital letters, not yet stored
// in `column` of table1 nor (when given) table2.
QString NewRandomTag(Database &db, int n, const QString &table1, const QString &table2 = {});
QString NewTempTag(Database &db, int n, const QString &table1, const QString &table2 = {});

// A new, empty file in the temporary folder (prefix "per"); the caller deletes it.
QString TempFileName();
void CopyToClipboard(const QString &text);
// Base64 (RFC 4648, '=' padding) of the text's UTF-16LE bytes, and back.
QString Base64Encode(const QString &text);
QString Base64Decode(const QString &base64);

} // namespace vireo
