/*
 * Declares each command of the command-line front end as a pair: a usage text and a Run function
 * that takes the argument list and returns an int status.
 */
#pragma once
#include <QStringList>

namespace quillory::cli {

const char* ListUsage();
int RunList(const QStringList& args);
const char* SetUsage();
int RunSet(const QStringList& args);
const char* DeleteUsage();
int RunDelete(const QStringList& args);
const char* ConvertUsage();
// RunConvert also prints ConvertUsage's text on stderr when its arguments are wrong.
int RunConvert(const QStringList& args);
const char* DemoUsage();
int RunDemo(const QStringList& args);
const char* TextUsage();
int RunText(const QStringList& args);
const char* RenameUsage();
int RunRename(const QStringList& args);
const char* FixNamesUsage();
int RunFixNames(const QStringList& args);
const char* TrimUsage();
int RunTrim(const QStringList& args);
const char* NumberUsage();
int RunNumber(const QStringList& args);
const char* CsvExportUsage();
int RunCsvExport(const QStringList& args);
const char* CsvImportUsage();
int RunCsvImport(const QStringList& args);

} // namespace quillory::cli
