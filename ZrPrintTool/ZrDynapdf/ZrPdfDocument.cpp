/*
 * Records each page as a stack of pictures and plays them back onto a PDF writer or a paged device
 * when the document is closed or printed. One painter serves all recording, so beginning a layer
 * ends the one before. A document can instead hold an opened PDF, which takes precedence: closing
 * then saves nothing and printing renders its pages as images. CreateNew has to come first, and a
 * close that saves or fails empties the document again.
 */
#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"

#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfThin.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// Layers are played in order, so later ones lie on top. They are held by pointer because the
// painter keeps the address of the picture it records, and that must not move when the vectors
// grow.
struct Page {
    std::vector<std::unique_ptr<QPicture>> layers;
};

// Largest side of a page rendered for printing, in pixels (A4 at 300 dpi).
constexpr int kMaxRenderSide = 3508;

}  // namespace

struct ZrPdfDocument::Impl {
    ErrorProc proc = nullptr;
    const void* userData = nullptr;

    bool open = false;
    std::string title;
    std::string creator;
    std::vector<Page> pages;
    int edited = 0;  // page number open for drawing, 0 none
    QPainter painter;
    ZrPdfFont font;

    std::unique_ptr<QSaveFile> output;
    std::string outputPath;

    std::unique_ptr<QPdfDocument> import;
    std::string importPath;
    bool imported = false;

    // May be called at any time, also with no page open. A recording has to be ended before its
    // picture is played or destroyed.
    void EndEdit()
    {
        if (edited != 0 && painter.isActive())
            painter.end();
        edited = 0;
    }

    // number counts from 1, and the callers check its range. When recording cannot start, edited
    // stays 0 and Painter answers null.
    bool BeginLayer(int number)
    {
        EndEdit();
        auto& layers = pages[number - 1].layers;
        layers.push_back(std::make_unique<QPicture>());
        QPicture* layer = layers.back().get();
        if (!painter.begin(layer))
            return false;
        // Record in points: the picture plays back at the default resolution.
        double scale = layer->logicalDpiY() / 72.0;
        // At 96 dpi the factor is 1.333, so 72 points are recorded as 96 units, which is one inch
        // in both.
        painter.scale(scale, scale);
        edited = number;
        return true;
    }

    // Returns to the closed state but keeps the title, the creator and the error callback. The
    // recording is ended first, because the painter still points into the pages.
    void Reset()
    {
        EndEdit();
        pages.clear();
        // Leaves a file already at the target path as it was. After a successful commit this has
        // no effect.
        if (output)
            output->cancelWriting();
        output.reset();
        outputPath.clear();
        import.reset();
        importPath.clear();
        imported = false;
        font = ZrPdfFont();
        open = false;
    }

    // Plays the written pages onto a paged device, each page scaled down to
    // fit the device's page when it is smaller.
    bool PaintPages(QPainter& p, QPagedPaintDevice& device)
    {
        double dpi = device.logicalDpiX() > 0 ? device.logicalDpiX() : 72.0;
        double pageW = 595.0 * dpi / 72.0;
        double pageH = 842.0 * dpi / 72.0;
        // The leading 1.0 keeps pages from being enlarged. At 300 dpi a page is 2479 by 3508
        // units; a device area of 2400 by 3400 gives 0.968, set by the width.
        double fit = std::min({1.0, device.width() / pageW, device.height() / pageH});
        for (size_t i = 0; i < pages.size(); ++i) {
            // Beginning the painter has already started the first page, so only later ones ask for
            // a new page.
            if (i > 0 && !device.newPage())
                return false;
            p.save();
            if (fit < 1.0) {
                // Half of the space left over goes to each side, which centres the page.
                p.translate((device.width() - pageW * fit) / 2, (device.height() - pageH * fit) / 2);
                p.scale(fit, fit);
            }
            for (const auto& layer : pages[i].layers)
                ZrPdfThin::DrawPicture(p, *layer);
            p.restore();
        }
        return true;
    }
};

ZrPdfDocument::ZrPdfDocument() : d(std::make_unique<Impl>()) {}

ZrPdfDocument::~ZrPdfDocument()
{
    d->Reset();
}

void ZrPdfDocument::SetOnErrorProc(const void* userData, ErrorProc proc)
{
    d->userData = userData;
    d->proc = proc;
}

// The callback's answer is ignored, and without a callback the message is dropped.
void ZrPdfDocument::Error(int code, const std::string& message) const
{
    if (d->proc)
        d->proc(d->userData, code, message.c_str(), 0);
}

void ZrPdfDocument::CreateNew()
{
    d->Reset();
    d->open = true;
}

bool ZrPdfDocument::HaveOpenDoc() const
{
    return d->open;
}

void ZrPdfDocument::SetTitle(const std::string& title)
{
    d->title = title;
}

void ZrPdfDocument::SetCreator(const std::string& creator)
{
    d->creator = creator;
}

bool ZrPdfDocument::Append()
{
    if (!d->open) {
        Error(E_NO_DOC, "Append: no open document");
        return false;
    }
    // The vector may move its pages here while the previous layer is still being recorded, which
    // is why layers are held by pointer.
    d->pages.emplace_back();
    if (!d->BeginLayer(int(d->pages.size()))) {
        Error(E_PAGE, "Append: the page cannot be recorded");
        return false;
    }
    return true;
}

// Adds a layer over the page's earlier drawing, which stays as it is. This lets a footer be added
// after all pages are written.
bool ZrPdfDocument::EditPage(int page)
{
    if (!d->open || page < 1 || page > int(d->pages.size())) {
        Error(E_PAGE, "EditPage: no page " + std::to_string(page));
        return false;
    }
    if (!d->BeginLayer(page)) {
        Error(E_PAGE, "EditPage: the page cannot be recorded");
        return false;
    }
    return true;
}

bool ZrPdfDocument::EndPage()
{
    // Ending a page when none is open answers false without raising an error.
    if (d->edited == 0)
        return false;
    d->EndEdit();
    return true;
}

int ZrPdfDocument::GetPageCount() const
{
    return int(d->pages.size());
}

int ZrPdfDocument::EditedPage() const
{
    return d->edited;
}

QPainter* ZrPdfDocument::Painter()
{
    // Null between pages, which is how callers find out that there is nothing to draw on.
    return d->edited != 0 && d->painter.isActive() ? &d->painter : nullptr;
}

void ZrPdfDocument::SetFont(const ZrPdfFont& font)
{
    d->font = font;
}

const ZrPdfFont& ZrPdfDocument::GetFont() const
{
    return d->font;
}

bool ZrPdfDocument::OpenOutputFile(const std::string& path)
{
    if (!d->open) {
        Error(E_NO_DOC, "OpenOutputFile: no open document");
        return false;
    }
    // The earlier output is given up before the new path is tried, so after a failure the document
    // has no output file at all.
    if (d->output)
        d->output->cancelWriting();
    d->output.reset();
    d->outputPath.clear();
    if (path.empty()) {
        Error(E_FILE, "OpenOutputFile: empty file name");
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit.
    auto file = std::make_unique<QSaveFile>(QString::fromUtf8(path));
    if (!file->open(QIODevice::WriteOnly)) {
        Error(E_FILE, "cannot write \"" + path + "\": " + file->errorString().toStdString());
        return false;
    }
    d->output = std::move(file);
    d->outputPath = path;
    return true;
}

bool ZrPdfDocument::HaveOutputFile() const
{
    return d->output != nullptr;
}

bool ZrPdfDocument::CloseFile()
{
    if (!d->open) {
        Error(E_NO_DOC, "CloseFile: no open document");
        return false;
    }
    // The last page may still be recording, and an open picture cannot be played back.
    d->EndEdit();
    if (d->import) {
        // Opened for printing: nothing to save; the opened file stays
        // available for preview and printing.
        return true;
    }
    if (!d->output) {
        // A scratch document (a dry run of the layout): dropped, and said so
        // without raising an error.
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
            << "document closed without an output file: not saved";
        d->Reset();
        return false;
    }
    if (d->pages.empty()) {
        Error(E_WRITE, "CloseFile: the document has no pages; \"" + d->outputPath +
                           "\" is not written");
        d->Reset();
        return false;
    }
    // The inner scope destroys the painter and the writer before the commit, so that the PDF is
    // fully written to the file by then.
    bool painted = false;
    {
        QPdfWriter writer(d->output.get());
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one unit is one point, and without margins A4 measures 595 by 842. PaintPages
        // therefore gets a factor of 1 and does not scale.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromUtf8(d->title));
        writer.setCreator(QString::fromUtf8(d->creator));
        QPainter p;
        if (p.begin(&writer)) {
            painted = d->PaintPages(p, writer);
            // end() stands first so that it also runs when painting has failed.
            painted = p.end() && painted;
        }
    }
    std::string path = d->outputPath;
    // A painting or file error stops before the commit, and Reset then discards the temporary
    // file.
    bool ok = painted && d->output->error() == QFileDevice::NoError && d->output->commit();
    // The message is taken before Reset, which destroys the output file object.
    if (!ok)
        Error(E_WRITE, "cannot write \"" + path + "\": " + d->output->errorString().toStdString());
    d->Reset();
    return ok;
}

bool ZrPdfDocument::OpenImportFile(const std::string& path)
{
    if (!d->open) {
        Error(E_NO_DOC, "OpenImportFile: no open document");
        return false;
    }
    // Loaded into a local object, so that a failed load leaves a file opened earlier in place. A
    // PDF without pages counts as a failure.
    auto document = std::make_unique<QPdfDocument>();
    QPdfDocument::Error result = document->load(QString::fromUtf8(path));
    if (result != QPdfDocument::Error::None || document->pageCount() <= 0) {
        Error(E_IMPORT, "cannot open \"" + path + "\" (error " +
                            std::to_string(int(result)) + ")");
        return false;
    }
    d->import = std::move(document);
    d->importPath = path;
    // The pages are not counted as the document's own until ImportPages is called.
    d->imported = false;
    return true;
}

int ZrPdfDocument::GetInPageCount() const
{
    return d->import ? d->import->pageCount() : 0;
}

const std::string& ZrPdfDocument::ImportFile() const
{
    return d->importPath;
}

QPdfDocument* ZrPdfDocument::ImportDocument() const
{
    return d->import.get();
}

void ZrPdfDocument::ImportPages()
{
    d->imported = d->import != nullptr;
}

int ZrPdfDocument::GetImportedPageCount() const
{
    return d->imported && d->import ? d->import->pageCount() : 0;
}

bool ZrPdfDocument::Print(QPagedPaintDevice* device, const std::string& docName)
{
    if (!device) {
        Error(E_PRINT, "Print: no device");
        return false;
    }
    // An opened file is enough to print; pages written here are needed only without one.
    if (!d->open || (!d->import && d->pages.empty())) {
        Error(E_PRINT, "Print: nothing to print");
        return false;
    }
    d->EndEdit();
    // Only a QPrinter takes a job name; for other paged devices docName is used just in the error
    // message.
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setDocName(QString::fromUtf8(docName));
    QPainter p;
    if (!p.begin(device)) {
        Error(E_PRINT, "Print: the device cannot be painted on");
        return false;
    }
    bool ok = true;
    if (d->import) {
        // Each page rendered at the device's resolution, centred and shrunk
        // to the printable area.
        QRectF area(0, 0, device->width(), device->height());
        for (int i = 0; ok && i < d->import->pageCount(); ++i) {
            if (i > 0 && !device->newPage()) {
                ok = false;
                break;
            }
            QSizeF pagePt = d->import->pagePointSize(i);
            // A page that reports no size is treated as A4, which also keeps the scaling below
            // from working on an empty size.
            if (pagePt.isEmpty())
                pagePt = QSizeF(595, 842);
            // This scaling works both ways: unlike PaintPages, it also enlarges a page smaller
            // than the device area.
            QSizeF fitted = pagePt.scaled(area.size(), Qt::KeepAspectRatio);
            QRectF target(area.center().x() - fitted.width() / 2,
                          area.center().y() - fitted.height() / 2, fitted.width(),
                          fitted.height());
            QSize pixels = fitted.toSize();
            // Limits the memory for one image. A4 at 600 dpi would be about 4958 by 7017 pixels
            // and is rendered at 2479 by 3508; drawImage stretches it to the target.
            if (std::max(pixels.width(), pixels.height()) > kMaxRenderSide)
                pixels = pixels.scaled(kMaxRenderSide, kMaxRenderSide, Qt::KeepAspectRatio);
            // A very narrow page can round to a width of 0, so each side is raised to at least one
            // pixel.
            QImage image = d->import->render(i, pixels.expandedTo(QSize(1, 1)));
            if (image.isNull()) {
                Error(E_PRINT, "Print: page " + std::to_string(i + 1) + " cannot be rendered");
                ok = false;
                break;
            }
            p.drawImage(target, image);
        }
    } else {
        ok = d->PaintPages(p, *device);
    }
    // The painter is ended even after a failed page. A page that could not be rendered thus raises
    // two errors, its own and the general one below.
    ok = p.end() && ok;
    if (!ok)
        Error(E_PRINT, "Print: printing \"" + docName + "\" failed");
    return ok;
}
