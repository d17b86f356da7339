/*
 * Gives each export format its layout: head, a number (1 for text and HTML, 0 for CSV), row
 * appender and closing bytes; built once as statics, so returned references stay valid.
 */
#include "export/ExportFormat.h"

#include "export/CsvExport.h"
#include "export/HtmlExport.h"
#include "export/TextExport.h"

const ExportLayout &exportLayout(ExportFormat format)
{
    static const QByteArray nothing;
    static const ExportLayout text{TextExport::head(), 1, TextExport::appendRow, nothing};
    static const ExportLayout html{HtmlExport::head(), 1, HtmlExport::appendRow, HtmlExport::closing()};
    static const ExportLayout csv{CsvExport::head(), 0, CsvExport::appendRow, nothing};
    switch (format) {
    case ExportFormat::Html:
        return html;
    case ExportFormat::Csv:
        return csv;
    case ExportFormat::Text:
        break;
    }
    // Text and any value outside the enum get the text layout.
    return text;
}
