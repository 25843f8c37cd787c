/*
 * Exports a table to a file in one of five formats (legacy Excel, HTML, tab-separated text, RTF,
 * Excel 2007) and runs the save dialog around it. Rows come from a TableSource in slices through
 * eachRow, which calls a per-row callback and then a progress callback after each slice. The HTML,
 * text and RTF writers build one slice of text at a time, and the callback made by flushing writes
 * it to a Sink before passing control to the caller's progress. Xls gathers every row into a Table
 * for xlsWorkbook, while Xlsx streams into a ".part" file through libxlsxwriter. writeChecked
 * turns a store::Error thrown while reading rows into a message, and exportSource picks the path
 * and format, shows progress for long lists and reports failure.
 */
#include "kit/export.h"

#include "kit/messages.h"
#include "kit/numbers.h"
#include "progress.h"
#include "store/errors.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTableView>

#include <QWidget>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace kit {

// For a filter "A|a|B|b" the result is A, B; a trailing name with no extension after it is skipped
// by the i + 1 < size test.
QStringList exportFileTypes()
{
    // The filter lists "name|extension" pairs.
    const QStringList parts = kExportFilter.split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names;
}

QString exportExtension(int filterIndex)
{
    const QStringList parts = kExportFilter.split(QLatin1Char('|'));
    // Index n takes part 2n+1, so index 1 gives the fourth part; a negative or too large index
    // falls back to "xls".
    return parts.value(2 * filterIndex + 1, QStringLiteral("xls"));
}

QString withExtension(const QString& name, const QString& extension)
{
    // The suffix is compared case-insensitively: "report.XLSX" with "xlsx" is returned as is,
    // "report" becomes "report.xlsx".
    if (name.right(extension.size()).toUpper() == extension.toUpper())
        return name;
    return name + QLatin1Char('.') + extension;
}

QString dated(const QString& prefix)
{
    // The date follows the prefix directly, with no separator, as two-digit year, month and day.
    return prefix + QDate::currentDate().toString(QStringLiteral("yy-MM-dd"));
}

namespace {

bool isNumber(const QVariant& v)
{
    // Only these meta types count, so a number held in a string is left-aligned in HTML and
    // written as text in xlsx.
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int
        || t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::Float;
}

// Writes through a temporary file beside the target, renamed into place on
// success only.
bool saveBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        // Marking the save cancelled makes QSaveFile discard its temporary file, leaving any
        // existing target untouched.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// One line of plain text: tabs and line breaks inside a cell would break
// the columns, so they become spaces.
QString plainCell(const QVariant& v)
{
    // Only the three separators are replaced, so "a\tb" becomes "a b"; the text is otherwise the
    // same as in the other formats.
    QString s = cellText(v);
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

QString rtfEscaped(const QString& s)
{
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\line ");
        } else if (c == QLatin1Char('\r')) {
            // dropped: \n makes the line break
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\tab ");
        } else if (u < 0x20) {
            // other control characters have no place in a cell
        } else if (u < 0x80) {
            // Printable ASCII passes through unchanged; with everything else escaped, the whole
            // RTF survives toLatin1 without loss.
            out += c;
        } else {
            // \uN takes a signed 16-bit number, followed by the one
            // character a reader without Unicode shows instead: "?", written
            // as \'3f so that no reader takes it for the start of a word.
            out += QStringLiteral("\\u%1\\'3f").arg(qint16(u));
        }
    }
    return out;
}

}  // namespace

namespace {

// Rows read and written per slice: a few thousand rows are a few hundred
// kilobytes in memory whatever the list's length.
constexpr int kSlice = 2000;

// Writes a file slice by slice through a temporary file beside the target,
// renamed into place only when everything was written.
class Sink {
public:
    explicit Sink(const QString& path) : file_(path) {}
    bool open(QString* error)
    {
        if (file_.open(QIODevice::WriteOnly))
            return true;
        if (error)
            *error = file_.errorString();
        return false;
    }
    // After a short write the save is cancelled, so callers must stop at the first false.
    bool write(const QByteArray& bytes, QString* error)
    {
        if (file_.write(bytes) == bytes.size())
            return true;
        if (error)
            *error = file_.errorString();
        file_.cancelWriting();
        return false;
    }
    bool commit(QString* error)
    {
        if (file_.commit())
            return true;
        if (error)
            *error = file_.errorString();
        return false;
    }
    // Used when the row loop stops; the destructor then drops the temporary file.
    void cancel() { file_.cancelWriting(); }

private:
    // Destroying a QSaveFile that was never committed discards the temporary file, so a Sink that
    // goes out of scope early, including during unwinding, leaves the target as it was.
    QSaveFile file_;
};

// Runs `row` over every row of the source in slices; false when a row
// failed or the progress callback stopped the work.
bool eachRow(const TableSource& source, const ExportProgress& progress,
             const std::function<bool(const QVariantList&)>& row)
{
    // With rowCount 4500, slices start at 0, 2000 and 4000, and progress hears 2000, 4000 and
    // 4500. With zero rows neither callback is called.
    for (int first = 0; first < source.rowCount; first += kSlice) {
        const QList<QVariantList> rows = source.rows(first, kSlice);
        for (const QVariantList& r : rows)
            if (!row(r))
                return false;
        if (progress && !progress(std::min(source.rowCount, first + kSlice)))
            return false;
    }
    return true;
}

// One reason shared by every writer when the caller's progress stops the work.
const QString cancelled = QStringLiteral("导出已取消");

// The progress callback of the writers: the caller's, with the reason set
// when it stops the work.
ExportProgress goingOn(QString* error, const ExportProgress& progress)
{
    // progress is copied into the lambda so the callback does not depend on the caller's argument.
    // With no caller progress, every slice goes on.
    return [error, progress](int done) {
        if (!progress || progress(done))
            return true;
        if (error)
            *error = cancelled;
        return false;
    };
}

// After each slice: writes the text gathered so far (UTF-8, or Latin-1 for
// RTF, which escapes everything else), then tells the progress.
ExportProgress flushing(Sink& out, QString& text, QString* error, const ExportProgress& progress, bool latin1 = false)
{
    // out and text are captured by reference and must outlive the callback, which they do since
    // each writer keeps all three in one function. The slice reaches the file before progress
    // reports it; a failed write stops without calling progress and leaves the file's error in
    // *error.
    return [&out, &text, error, next = goingOn(error, progress), latin1](int done) {
        if (!out.write(latin1 ? text.toLatin1() : text.toUtf8(), error))
            return false;
        // Clearing after each write keeps memory to about one slice of text.
        text.clear();
        return next(done);
    };
}

// %1 is the list's row count and %2 the limit.
QString xlsTooLong(int rows)
{
    return QStringLiteral("该列表共有%1行，Excel Files(*.xls)最多只能保存%2行，请选择“Excel 2007 Files(*.xlsx)”导出。")
        .arg(rows)
        .arg(kXlsMaxRows);
}

bool sourceXls(const QString& path, const TableSource& source, QString* error, const ExportProgress& progress)
{
    // Checked before any file is opened, so nothing is created for an oversized list.
    if (source.rowCount > kXlsMaxRows) {
        if (error)
            *error = xlsTooLong(source.rowCount);
        return false;
    }
    // Unlike the other writers this one keeps every row in memory, because xlsWorkbook takes a
    // whole Table.
    Table table;
    table.captions = source.captions;
    table.groups = source.groups;
    table.widths = source.widths;
    // The row callback always succeeds, so a false here can only come from the caller's progress,
    // hence the cancelled reason.
    if (!eachRow(source, progress, [&](const QVariantList& r) {
            table.rows << r;
            return true;
        })) {
        if (error)
            *error = cancelled;
        return false;
    }
    // An empty byte array counts as failure, with *error left as xlsWorkbook set it.
    const QByteArray bytes = xlsWorkbook(table, error);
    if (bytes.isEmpty())
        return false;
    return saveBytes(path, bytes, error);
}

bool sourceHtm(const QString& path, const TableSource& source, QString* error, const ExportProgress& progress)
{
    Sink out(path);
    if (!out.open(error))
        return false;
    // The title is the file name without its last suffix: "a.b.htm" gives "a.b".
    QString head = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>")
                       .arg(QFileInfo(path).completeBaseName().toHtmlEscaped());
    for (const QString& caption : source.captions)
        head += QStringLiteral("<th>%1</th>").arg(caption.toHtmlEscaped());
    head += QStringLiteral("</tr>\n");
    if (!out.write(head.toUtf8(), error))
        return false;
    QString chunk;
    // Each row has exactly as many cells as captions: extra values are ignored, and missing ones
    // are read as an invalid QVariant.
    const bool done = eachRow(source, flushing(out, chunk, error, progress), [&](const QVariantList& row) {
        chunk += QStringLiteral("<tr>");
        for (int c = 0; c < source.captions.size(); ++c) {
            const QVariant v = row.value(c);
            chunk += isNumber(v) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            chunk += cellText(v).toHtmlEscaped();
            chunk += QStringLiteral("</td>");
        }
        chunk += QStringLiteral("</tr>\n");
        return true;
    });
    // Stopped by a failed write or by the caller: the target is left untouched.
    if (!done) {
        out.cancel();
        return false;
    }
    // The closing tags follow the last slice, which the final progress call in eachRow has already
    // flushed.
    if (!out.write(QByteArrayLiteral("</table>\n</body>\n</html>\n"), error))
        return false;
    return out.commit(error);
}

bool sourceTxt(const QString& path, const TableSource& source, QString* error, const ExportProgress& progress)
{
    Sink out(path);
    if (!out.open(error))
        return false;
    // The UTF-8 byte order mark comes first, then the captions separated by tabs, with CRLF line
    // ends.
    if (!out.write(QByteArray("\xEF\xBB\xBF") + (source.captions.join(QLatin1Char('\t')) + QStringLiteral("\r\n")).toUtf8(),
                   error))
        return false;
    QString chunk;
    const bool done = eachRow(source, flushing(out, chunk, error, progress), [&](const QVariantList& row) {
        QStringList cells;
        for (int c = 0; c < source.captions.size(); ++c)
            cells << plainCell(row.value(c));
        chunk += cells.join(QLatin1Char('\t'));
        chunk += QStringLiteral("\r\n");
        return true;
    });
    if (!done) {
        out.cancel();
        return false;
    }
    return out.commit(error);
}

bool sourceRtf(const QString& path, const TableSource& source, QString* error, const ExportProgress& progress)
{
    // Every row, the header included, gets exactly one cell per caption.
    const int columns = int(source.captions.size());
    // Cell right edges in twips; screen pixels (96 per inch) are 15 twips.
    QString cellDefs = QStringLiteral("\\trowd\\trgaph60");
    int edge = 0;
    for (int c = 0; c < columns; ++c) {
        // Right edges are cumulative: widths 80 and 30 give 1200 and 1200 + max(600, 450) = 1800.
        // A missing width counts as 100 pixels.
        edge += std::max(600, source.widths.value(c, 100) * 15);
        cellDefs += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                   "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx%1")
                        .arg(edge);
    }
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n"
                                 "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                                 "\\f0\\fs20\n");
    // Appends to rtf, the same buffer that flushing writes and clears. Each row repeats cellDefs
    // because an RTF row carries its own cell definitions.
    auto rowText = [&](const QList<QString>& cells, bool bold) {
        rtf += cellDefs + QStringLiteral("\n\\pard\\intbl");
        if (bold)
            rtf += QStringLiteral("\\b");
        for (const QString& cell : cells)
            rtf += QLatin1Char(' ') + rtfEscaped(cell) + QStringLiteral("\\cell");
        if (bold)
            rtf += QStringLiteral("\\b0");
        rtf += QStringLiteral("\\row\n");
    };
    Sink out(path);
    if (!out.open(error))
        return false;
    // The header row stays in rtf until the first slice is flushed; with zero rows it is written
    // only by the final write below.
    rowText(source.captions, true);
    // Latin-1 is lossless here because the escaping leaves only ASCII.
    const bool done = eachRow(source, flushing(out, rtf, error, progress, true), [&](const QVariantList& row) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << cellText(row.value(c));
        rowText(cells, false);
        return true;
    });
    if (!done) {
        out.cancel();
        return false;
    }
    rtf += QStringLiteral("\\pard\n}\n");
    if (!out.write(rtf.toLatin1(), error))
        return false;
    return out.commit(error);
}

// An Excel 2007 workbook through libxlsxwriter in its constant-memory mode:
// each row goes to a temporary file as soon as it is written, so the
// memory used does not grow with the list. The workbook is written beside
// the target and renamed into place when complete.
bool sourceXlsx(const QString& path, const TableSource& source, QString* error, const ExportProgress& progress)
{
    // Captions take sheet row 0 and data starts at row 1, so 1048575 data rows reach Excel's last
    // row, 1048576.
    if (source.rowCount > 1048575) {
        if (error)
            *error = QStringLiteral("Excel 2007 文件最多容纳 1048575 行数据，请改用其他文件类型。");
        return false;
    }
    // A leftover ".part" from an earlier run is removed first; the target is replaced only after
    // the workbook closes cleanly.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    const QByteArray partName = QFile::encodeName(part);
    // tmp must stay alive until workbook_close because options.tmpdir points into its data.
    QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    // In constant-memory mode libxlsxwriter needs rows in ascending order, which is why the widths
    // and the header row come before any data.
    lxw_workbook* book = workbook_new_opt(partName.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建文件");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // Pixel width divided by 7, at least 8: 35 px gives 8, a missing width (70) gives 10.
    for (int c = 0; c < source.captions.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(8.0, source.widths.value(c, 70) / 7.0), nullptr);
    lxw_error failed = LXW_NO_ERROR;
    // Stops at the first failure, which failed keeps for the message below.
    for (int c = 0; c < source.captions.size() && !failed; ++c)
        failed = worksheet_write_string(sheet, 0, lxw_col_t(c), source.captions[c].toUtf8().constData(), bold);
    lxw_row_t at = 1;
    bool done = false;
    try {
    // goingOn is used instead of flushing because the library writes the rows itself; it still
    // sets the cancelled reason.
    done = !failed && eachRow(source, goingOn(error, progress), [&](const QVariantList& row) {
        for (int c = 0; c < source.captions.size() && !failed; ++c) {
            const QVariant v = row.value(c);
            if (isNumber(v)) {
                // The value as shown, without floating-point noise.
                failed = worksheet_write_number(sheet, at, lxw_col_t(c), numberText(v.toDouble()).toDouble(), nullptr);
            } else {
                const QString text = cellText(v);
                // Empty text is not written, so the cell stays blank rather than holding an empty
                // string.
                if (!text.isEmpty())
                    failed = worksheet_write_string(sheet, at, lxw_col_t(c), text.toUtf8().constData(), nullptr);
            }
        }
        // One sheet row per source row, even if some cells were skipped.
        ++at;
        return !failed;
    });
    } catch (...) {
        // A row that could not be read: nothing is left behind.
        workbook_close(book);
        // The exception is rethrown so that writeChecked can report the unread rows.
        QFile::remove(part);
        throw;
    }
    // Closing also frees book, and happens whether the rows were all written or not.
    const lxw_error closed = workbook_close(book);
    if (!done || failed || closed) {
        QFile::remove(part);
        // When only done is false, *error keeps the cancelled reason from goingOn; failed takes
        // priority over closed.
        if (error && (failed || closed))
            *error = QString::fromUtf8(lxw_strerror(failed ? failed : closed));
        return false;
    }
    // QFile::rename does not overwrite, so an existing target is removed first.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("无法替换已有的文件");
        return false;
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("无法写入文件");
        return false;
    }
    return true;
}

// What an export says when the list's rows could not all be read.
QString unreadReason(const store::Error& e)
{
    // Database errors get one fixed message; other store errors pass on their own.
    if (dynamic_cast<const store::DbError*>(&e))
        return QStringLiteral("列表中有些行未能从数据库读取，请稍后重新查询。");
    return e.message();
}

bool writeFormat(const QString& path, const TableSource& source, ExportFormat format, QString* error,
                 const ExportProgress& progress)
{
    // Every enumerator has a case; the final return is reached only by a value cast from outside
    // them.
    switch (format) {
    case ExportFormat::Xls:
        return sourceXls(path, source, error, progress);
    case ExportFormat::Htm:
        return sourceHtm(path, source, error, progress);
    case ExportFormat::Txt:
        return sourceTxt(path, source, error, progress);
    case ExportFormat::Rtf:
        return sourceRtf(path, source, error, progress);
    case ExportFormat::Xlsx:
        return sourceXlsx(path, source, error, progress);
    }
    return false;
}

// Writes the file, or nothing when a row could not be read (*unread is then
// set and *error says why).
bool writeChecked(const QString& path, const TableSource& source, ExportFormat format, QString* error,
                  const ExportProgress& progress, bool* unread)
{
    // store::Error can be thrown by source.rows inside eachRow; by the time it arrives here, the
    // writer has already left the target untouched.
    try {
        return writeFormat(path, source, format, error, progress);
    } catch (const store::Error& e) {
        qWarning("export: %s", qPrintable(e.message()));
        if (error)
            *error = unreadReason(e);
        if (unread)
            *unread = true;
        return false;
    }
}

}  // namespace

bool writeSource(const QString& path, const TableSource& source, ExportFormat format, QString* error,
                 const ExportProgress& progress)
{
    // With no unread flag, a caller can tell a read failure from a write failure only by the
    // message.
    return writeChecked(path, source, format, error, progress, nullptr);
}

// Each of these wrappers exports an in-memory Table with no progress callback.
bool writeXls(const QString& path, const Table& table, QString* error)
{
    return writeSource(path, TableSource::of(table), ExportFormat::Xls, error);
}
bool writeHtm(const QString& path, const Table& table, QString* error)
{
    return writeSource(path, TableSource::of(table), ExportFormat::Htm, error);
}
bool writeTxt(const QString& path, const Table& table, QString* error)
{
    return writeSource(path, TableSource::of(table), ExportFormat::Txt, error);
}
bool writeRtf(const QString& path, const Table& table, QString* error)
{
    return writeSource(path, TableSource::of(table), ExportFormat::Rtf, error);
}
bool writeXlsx(const QString& path, const Table& table, QString* error)
{
    return writeSource(path, TableSource::of(table), ExportFormat::Xlsx, error);
}

bool writeTable(const QString& path, const Table& table, ExportFormat format, QString* error)
{
    return writeSource(path, TableSource::of(table), format, error);
}

QString exportSource(QWidget* parent, const TableSource& source, const QString& proposedName)
{
    const SaveChoice choice = messageSeam().chooseSaveFile(parent, proposedName, exportFileTypes());
    if (choice.cancelled())
        return {};
    // The index picks both the extension and, by casting, the ExportFormat, so the filter's order
    // and the enum's order must agree. Out-of-range values are clamped to the first or last type.
    const int index = std::clamp(choice.filterIndex, 0, int(exportFileTypes().size()) - 1);
    const QString path = withExtension(choice.path, exportExtension(index));
    // Checked again here so the user is told before any file is touched.
    if (ExportFormat(index) == ExportFormat::Xls && source.rowCount > kXlsMaxRows) {
        info(parent, xlsTooLong(source.rowCount));
        return {};
    }
    // The dialog asked about overwriting the name it returned; a name the
    // extension rule made is asked about here.
    if (path != choice.path && QFileInfo(path).isFile()
        && !ask(parent, QStringLiteral("文件“%1”已存在，是否覆盖?").arg(QFileInfo(path).fileName())))
        return {};
    // A long list shows its progress and can be cancelled.
    std::unique_ptr<QProgressDialog> dialog;
    // Stays empty for 5000 rows or fewer, so a short export shows no dialog and cannot be
    // cancelled.
    ExportProgress progress;
    if (source.rowCount > 5000) {
        dialog = detail::progressWindow(parent, QStringLiteral("正在导出……"), source.rowCount);
        // The lambda holds dialog by reference; it stays valid because the export finishes before
        // this function returns.
        progress = [&](int done) { return detail::stepProgress(*dialog, done); };
    }
    QString error;
    bool unread = false;
    // Unread rows get the reason; other failures name the path. A cancel through the dialog shows
    // nothing.
    if (!writeChecked(path, source, ExportFormat(index), &error, progress, &unread)) {
        if (unread)
            info(parent, QStringLiteral("无法导出：%1文件“%2”没有保存。").arg(error, path));
        else if (!(dialog && dialog->wasCanceled()))
            info(parent, QStringLiteral("无法写入文件“%1”：%2").arg(path, error));
        return {};
    }
    // The saved path on success; every failure or cancel returns an empty string.
    return path;
}

QString exportTable(QWidget* parent, const Table& table, const QString& proposedName)
{
    return exportSource(parent, TableSource::of(table), proposedName);
}

// Goes through the same dialog and checks as exportTable, using the rows the grid's source
// supplies.
QString exportGrid(QWidget* parent, const DataGrid& grid, const QString& proposedName)
{
    grid.view()->setFocus();
    return exportSource(parent, grid.source(), proposedName);
}

}  // namespace kit
