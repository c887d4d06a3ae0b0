/*
 * Feeds the window's text lists to Qt views through the list model interface. Log lines become
 * QString as they are appended, while component rows stay std::string until a view reads them.
 * Every change sits between the model's begin and end calls; without them attached views would
 * fall out of step with the data.
 */
#include "ui/qt/list_models.h"

namespace fenwix::ui {

void LineListModel::append(std::string line) {
    // The new row's number is the old count: with 3 lines stored, row 3 is announced.
    const int row = static_cast<int>(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.append(QString::fromStdString(line));
    endInsertRows();
}

std::size_t LineListModel::size() const { return static_cast<std::size_t>(lines_.size()); }

// The index must be below size(); it is not checked here.
std::string LineListModel::at(std::size_t index) const {
    return lines_.at(static_cast<qsizetype>(index)).toStdString();
}

int LineListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size() || role != Qt::DisplayRole) {
        return {};
    }
    return lines_.at(index.row());
}

QHash<int, QByteArray> LineListModel::roleNames() const { return {{Qt::DisplayRole, "text"}}; }

void ComponentRowModel::replace(std::vector<ComponentRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ComponentRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ComponentRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const ComponentRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole: return QString::fromStdString(row.name);
    case SizeRole: return QString::fromStdString(row.size);
    default: return {};
    }
}

QHash<int, QByteArray> ComponentRowModel::roleNames() const { return {{NameRole, "name"}, {SizeRole, "size"}}; }

}  // namespace fenwix::ui
