#pragma once

#include <QString>
#include <QStringList>

// The history of phone numbers offered by the phone editor: sorted ignoring case, duplicates ignored. It
// keeps only numbers worth offering again: of 7 characters or more (shorter ones are prefixes) and such as
// the configuration store accepts in a phone parameter, so a number taken from it is never refused.
class PhoneHistory {
public:
    // Adds the number without surrounding blanks, unless it is not one to keep.
    void add(const QString& phone);
    const QStringList& entries() const { return m_entries; }

    // The stored form: every entry followed by a line break; the empty history is the empty text.
    QString text() const;
    // Takes the stored form (either line break), skipping lines that are not numbers to keep.
    void setText(const QString& text);

private:
    QStringList m_entries;
};
