/*
 * Imports a sequence archive file in two steps, each run on a worker thread behind a modal
 * progress dialog. Run gets a path and ImportFile checks it, has the file staged, asks before
 * replacing a sequence that exists, and then moves the staged data. RunBehindProgress is also the
 * way other code runs a long job without freezing the window.
 */
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveImport.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <thread>

#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "OrvelArchive/ZrArchiveFrame/ArchiveLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace {


ZrArchiveImport::Chooser& CurrentChooser()
{
    // Empty until SetChooser fills it; returned by reference so that the assignment there reaches
    // this one instance.
    static ZrArchiveImport::Chooser chooser;
    return chooser;
}

QString AskForFile(QWidget* parent)
{
    // A chooser that was set replaces the dialog entirely. Either way an empty path means that
    // nothing was chosen.
    if (CurrentChooser())
        return CurrentChooser()(parent);
    QFileDialog dlg(parent, QStringLiteral("导入"), QString(), QStringLiteral("文本文件(*.seq)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("seq"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().front();
}

}  // namespace

void ZrArchiveImport::SetChooser(Chooser chooser)
{
    CurrentChooser() = std::move(chooser);
}

bool ZrArchiveImport::Run(QWidget* parent)
{
    const QString path = AskForFile(parent);
    if (path.isEmpty())
        return false;
    return ImportFile(path, parent);
}

bool ZrArchiveImport::ImportFile(const QString& path, QWidget* parent)
{
    const QFileInfo file(path);
    // Only the text after the last dot counts, in any case: "run.SEQ" passes, "run.seq.txt" is
    // refused.
    if (file.suffix().compare(QStringLiteral("seq"), Qt::CaseInsensitive) != 0) {
        ZrMessageBox(parent, QStringLiteral("请选择序列归档文件(*.seq)：\n%1").arg(path));
        return false;
    }
    if (!file.isFile() || !file.isReadable()) {
        ZrMessageBox(parent, QStringLiteral("文件不存在或无法读取：\n%1").arg(path));
        return false;
    }
    IC_SeqArchival& archival = IC_SeqArchival::GetInstance();
    // The import program loads the file in one transaction: a failure
    // leaves nothing staged, and nothing reaches the archive tables.
    const std::string absolute = file.absoluteFilePath().toStdString();
    if (!RunBehindProgress(parent, QStringLiteral("正在读入归档文件…"),
                           [&archival, absolute] { return archival.ImportFromFile(absolute); })) {
        ARCLOG(ERROR) << "the archive file was not loaded: " << path.toStdString();
        ZrMessageBox(parent, QStringLiteral("导入失败：文件不是序列归档文件，或无法读入归档数据库。\n%1").arg(path));
        return false;
    }
    // Asked between the two jobs, because the answer depends on what was staged and the question
    // must appear on this thread. A new sequence is moved without a question.
    const bool replace = ZrDBToolImport::GetInstance().IsSeqExist();
    if (replace && ZrMessageBox(parent, QStringLiteral("序列已存在，是否覆盖?"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    return RunBehindProgress(parent, QStringLiteral("正在导入序列…"),
                             [&archival, replace] { return archival.MoveStaged(replace); });
}

bool ZrArchiveImport::RunBehindProgress(QWidget* parent, const QString& label, const std::function<bool()>& job)
{
    // The null button text leaves out the cancel button, and the range 0 to 0 shows a busy bar
    // without a percentage.
    QProgressDialog progress(label, QString(), 0, 0, parent);
    progress.setObjectName(QStringLiteral("ArchiveProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QEventLoop loop;
    bool ok = false;
    // The worker only posts to this thread and never waits on it.
    std::thread worker([&] {
        ok = job();
        // Queued, so a job that ends before exec starts is not missed: the event waits until the
        // loop runs. A direct quit at that moment would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    progress.show();
    loop.exec();
    // The worker uses loop, ok and job by reference, so it must end before they go. Joining also
    // makes its result visible here.
    worker.join();
    progress.close();
    return ok;
}
