/*
 * Connects a TConfig to a three-column table view. FillList copies each catalogue row that matches
 * the configuration's mask into m_lines, adds a blank line for each separator, and turns choice
 * indices into their texts. Edits change only these lines, through setData and setLevel. StoreList
 * writes the lines back and turns choice texts into indices again. Each line points at its
 * ParamTable row, and a line with no row is treated as a separator by every method.
 */
#include "editor/ParamListModel.h"

#include "config/ParamTable.h"
#include "config/TConfig.h"
#include "platform/Text.h"

namespace {

// Text that is not an integer counts as 0, so an unparsable choice value shows the first choice's
// text.
int toIntOrZero(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

ParamListModel::ParamListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ParamListModel::FillList(const TConfig& config) {
    beginResetModel();
    m_lines.clear();
    const quint32 mask = config.Mask();
    for (const TParamDesc* row = ParamTable; row->Name; ++row) {
        // Separators are appended before the mask test, so they appear whatever the
        // configuration's generation.
        if (row->isSeparator()) {
            m_lines.append(Line{});
            continue;
        }
        if (!row->has(mask))
            continue;
        Line line;
        line.row = row;
        line.value = config.GetValue(row->code(), &line.level);
        if (row->Kind == pkChoice) {
            const QStringList choices = row->choices();
            const int i = toIntOrZero(line.value);
            // An index outside the list leaves the raw number as the shown value. For example, "5"
            // with three choices shows "5".
            if (i >= 0 && i < choices.size())
                line.value = choices.at(i);
        }
        // Phone values enter the history here; ListEditing later offers that history as drop-down
        // items.
        if (row->has(pfPhone))
            m_phones.add(line.value);
        m_lines.append(line);
    }
    endResetModel();
}

int ParamListModel::StoreList(TConfig& config, bool onlyAccess) const {
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines.at(i);
        if (!line.row || line.row->has(pfReadOnly))
            continue;
        const QString code = line.row->code();
        bool ok = false;
        if (onlyAccess) {
            ok = config.SetAccess(code, line.level);
        } else {
            QString value = TrimBlanks(line.value);
            if (line.row->Kind == pkChoice)
                value = QString::number(line.row->choices().indexOf(value));
            ok = config.SetValue(code, value, line.level);
        }
        if (!ok)
            return i;
    }
    return -1;
}

bool ParamListModel::editable(int line) const {
    const TParamDesc* row = rowOf(line);
    return row && levelOf(line) == alEditable && !row->has(pfReadOnly);
}

ParamListModel::EditorSpec ParamListModel::ListEditing(int line) const {
    EditorSpec spec;
    // Separators, rows at any level but alEditable, and read-only rows all get the default spec,
    // whose allow is false.
    if (!editable(line))
        return spec;
    const TParamDesc* row = rowOf(line);
    spec.allow = true;
    spec.items = row->choices();
    // A choice row always opens as a fixed list; only phone rows without choices get the history,
    // as free text.
    spec.fixedList = !spec.items.isEmpty();
    if (!spec.fixedList && row->has(pfPhone))
        spec.items = m_phones.entries();
    return spec;
}

void ParamListModel::ListEdited(int line) {
    const TParamDesc* row = rowOf(line);
    if (row && row->has(pfPhone))
        m_phones.add(m_lines.at(line).value);
}

const TParamDesc* ParamListModel::rowOf(int line) const {
    return line >= 0 && line < m_lines.size() ? m_lines.at(line).row : nullptr;
}

int ParamListModel::lineOf(const QString& code) const {
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).row && m_lines.at(i).row->code() == code)
            return i;
    return -1;
}

int ParamListModel::levelOf(int line) const {
    return rowOf(line) ? m_lines.at(line).level : 0;
}

void ParamListModel::setLevel(int line, int level) {
    if (!rowOf(line))
        return;
    m_lines[line].level = level;
    // The range runs from ColName to ColDis, so every cell of the line is repainted, not only the
    // level cell.
    emit dataChanged(index(line, ColName), index(line, ColDis));
    emit levelChanged();
}

int ParamListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Line& line = m_lines.at(index.row());
    if (!line.row)
        return {};
    switch (index.column()) {
    case ColName:
        return line.row->name();
    case ColVal:
        return line.value;
    case ColDis:
        return line.level;
    default:
        return {};
    }
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColName:
        return QStringLiteral("Параметр");
    case ColVal:
        return QStringLiteral("Значение");
    default:
        return QString();
    }
}

Qt::ItemFlags ParamListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColVal && editable(index.row()))
        result |= Qt::ItemIsEditable;
    return result;
}

bool ParamListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Separators and columns other than the value column refuse the edit.
    if (!index.isValid() || index.column() != ColVal || role != Qt::EditRole || !rowOf(index.row()))
        return false;
    const QString text = value.toString();
    Line& line = m_lines[index.row()];
    // Unchanged text returns true without emitting, so valueEdited fires only on a real change.
    if (line.value == text)
        return true;
    line.value = text;
    emit dataChanged(index, index);
    emit valueEdited();
    return true;
}
