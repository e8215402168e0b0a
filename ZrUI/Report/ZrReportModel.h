#pragma once
// Item model and editors of the report grid (private to the grid).
#include <QAbstractItemModel>
#include <QStyledItemDelegate>

class CXTPReportControl;
class CXTPReportRow;
class CXTPReportColumn;

class ZrReportModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ZrReportModel(CXTPReportControl* control) : QAbstractItemModel(control), m_pControl(control) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // A rebuild that keeps the view's editors: the indexes it holds move
    // to their rows' new places (rows that went: invalid).
    void BeginLayout() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
    void EndLayout();
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
    void AllChanged();
    QModelIndex IndexOfRow(CXTPReportRow* row, int column) const;

private:
    CXTPReportControl* m_pControl;
};

class ZrReportItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ZrReportItemDelegate(CXTPReportControl* control)
        : QStyledItemDelegate(control), m_pControl(control) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text an editor holds for its cell; false when it holds none to
    // commit (a list without a choice, or a choice the grid refuses).
    bool EditorText(QWidget* editor, const QModelIndex& index, QString& text) const;
    // The text an editor shows, its cell not asked.
    static QString ShownText(QWidget* editor);

protected:
    // The focus going to another window (another program, a box, the vial
    // tray) leaves the editor open, for the user to come back to it.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* MakeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    CXTPReportControl* m_pControl;
};
