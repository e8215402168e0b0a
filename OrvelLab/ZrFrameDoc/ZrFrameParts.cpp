#include "OrvelLab/ZrFrameDoc/ZrFrameParts.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"

namespace ZrFrameParts {

QMdiArea* MakeMdiClient(QMainWindow* frame)
{
    auto* mdi = new QMdiArea(frame);
    mdi->setObjectName(QStringLiteral("MDIClient"));
    mdi->setViewMode(QMdiArea::TabbedView);
    mdi->setTabsClosable(true);
    mdi->setTabsMovable(false);
    mdi->setDocumentMode(true);
    frame->setCentralWidget(mdi);
    return mdi;
}

void MakeStatusBar(QMainWindow* frame, const QString& programName, QLabel*& logo, QLabel*& readout)
{
    QStatusBar* bar = frame->statusBar();
    bar->setObjectName(QStringLiteral("59393"));
    logo = new QLabel(QStringLiteral("<b>%1</b>").arg(programName), bar);
    logo->setObjectName(QString::number(ID_INDICATOR_LOGO));
    logo->setTextFormat(Qt::RichText);
    logo->setToolTip(QStringLiteral("Application Logo"));
    bar->addWidget(logo, 1);
    readout = new QLabel(bar);
    readout->setObjectName(QString::number(ID_INDICATOR_READOUT));
    readout->setTextFormat(Qt::RichText);
    bar->addPermanentWidget(readout);
    readout->hide();
}

} // namespace ZrFrameParts
