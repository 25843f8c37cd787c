// Export of a grid to a file: the save dialog, the extension rule and the
// five writers (Excel 97-2003 workbook, HTML table, tab-separated text, RTF,
// Excel 2007 workbook). The writers read the rows in slices (TableSource),
// so a list of hundreds of thousands of rows is written without holding it
// in memory; long work shows progress and can be cancelled.
//
// A screen's export button:
//
//     kit::exportGrid(this, *grid, kit::dated("本班充值情况"));   // "本班充值情况09-09-09"
//
// This shows the save dialog (through the message seam, so tests script it
// with ScriptedMessages::saveAs), applies the extension rule, writes every
// row of the grid under its captions and reports a failure as a message.
// The writers can also be called directly with any kit::Table.
#pragma once

#include "kit/datagrid.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kit {

enum class ExportFormat { Xls, Htm, Txt, Rtf, Xlsx };

// The save dialog's file types, in this order:
// "Excel Files(*.xls)|xls|Html Files(*.htm)|htm|Txt Files(*.txt)|txt|Rtf Files(*.rtf)|rtf",
// then "Excel 2007 Files(*.xlsx)|xlsx" for lists longer than an xls sheet holds.
inline const QString kExportFilter = QStringLiteral(
    "Excel Files(*.xls)|xls|Html Files(*.htm)|htm|Txt Files(*.txt)|txt|Rtf Files(*.rtf)|rtf|"
    "Excel 2007 Files(*.xlsx)|xlsx");
// The type names of kExportFilter ("Excel Files(*.xls)", ...).
QStringList exportFileTypes();
// The extension of a type index of the dialog: 0 xls, 1 htm, 2 txt, 3 rtf, 4 xlsx.
QString exportExtension(int filterIndex);

// The most data rows an xls sheet holds.
inline constexpr int kXlsMaxRows = 65535;

// The extension rule: "." + extension is appended unless the last characters
// of the name (as many as the extension has), upper-cased, equal the
// extension upper-cased (abc -> abc.htm, abc.htm stays, myxls stays for xls,
// abc.txt -> abc.txt.xls, myxlsx stays for xlsx).
QString withExtension(const QString& name, const QString& extension);

// prefix + today as yy-MM-dd, the proposed name of every export.
QString dated(const QString& prefix);

// The writers. Each writes to a temporary file beside `path` and renames it
// into place only when everything was written, so a failure never leaves a
// half-written file under the chosen name. On failure they return false and
// put a readable reason into *error.
bool writeXls(const QString& path, const Table& table, QString* error = nullptr);
bool writeHtm(const QString& path, const Table& table, QString* error = nullptr);
bool writeTxt(const QString& path, const Table& table, QString* error = nullptr);
bool writeRtf(const QString& path, const Table& table, QString* error = nullptr);
bool writeXlsx(const QString& path, const Table& table, QString* error = nullptr);
bool writeTable(const QString& path, const Table& table, ExportFormat format, QString* error = nullptr);

// Told after each slice of rows written: the rows written so far. Returns
// false to stop (the file is then not written).
using ExportProgress = std::function<bool(int done)>;
// The same writers reading a source in slices. xls fails above kXlsMaxRows
// rows; xlsx is written with libxlsxwriter in its constant-memory mode.
bool writeSource(const QString& path, const TableSource& source, ExportFormat format, QString* error = nullptr,
                 const ExportProgress& progress = {});

// The bytes of an Excel 97-2003 workbook (BIFF8 in a compound file) with one
// sheet: the captions in the first row, then the rows. Numbers are written
// as numbers, everything else as Unicode text. Fails (empty result, reason
// in *error) above 65535 data rows or 256 columns, the format's limits.
QByteArray xlsWorkbook(const Table& table, QString* error = nullptr);

// The whole export of a grid, with the save dialog. Returns the path
// written, or an empty string when cancelled or failed (a failure has been
// shown as a message). When the extension rule changes the chosen name and
// a file of the new name exists, the operator is asked before it is replaced.
// An xls choice for a list longer than an xls sheet is refused with a
// message that names the xlsx choice.
QString exportGrid(QWidget* parent, const DataGrid& grid, const QString& proposedName);
QString exportTable(QWidget* parent, const Table& table, const QString& proposedName);
QString exportSource(QWidget* parent, const TableSource& source, const QString& proposedName);

}  // namespace kit
