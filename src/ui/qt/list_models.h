#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

#include "installer/installer_window.h"

namespace fenwix::ui {

// The status lines of the Installation page. The controller appends through the
// LineList interface; the view sees each append as an inserted row.
class LineListModel final : public QAbstractListModel, public LineList {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void append(std::string line) override;
    std::size_t size() const override;
    std::string at(std::size_t index) const override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList lines_;
};

// The rows of the Preview page's component table; replaced as a whole.
class ComponentRowModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, SizeRole };

    using QAbstractListModel::QAbstractListModel;

    void replace(std::vector<ComponentRow> rows);
    const std::vector<ComponentRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ComponentRow> rows_;
};

}  // namespace fenwix::ui
