#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The text of a settings file: "[Section]" lines and "Name=value" lines, in
// the order they were met. Names of sections and values match without regard
// to case, as registry names always have.
//
// A value is taken as written, commas, semicolons and all, with the blanks
// around it left out. A value written between double quotes is read with the
// escapes \" \\ \n \r \t and \xHHHH (one to four hex digits), so blanks at
// either end, line breaks and any character can be kept. Whole lines that
// start with ";" or "#" are comments. Writing quotes exactly those values that
// need it and escapes every character outside printable ASCII, so the file
// stays plain ASCII and every value comes back as it went in.
class IniText {
public:
    struct Parsed;

    // Reads a file's bytes: UTF-8 when they are valid UTF-8, otherwise one
    // character per byte (ISO 8859-1). A line that is neither a section, a
    // value, a comment nor blank makes the whole text unreadable.
    static Parsed parse(const QByteArray& bytes);

    // The file's bytes: sections and values in their order, CR LF line ends.
    QByteArray serialize() const;

    bool contains(const QString& section, const QString& name) const;
    // Null when missing.
    QString value(const QString& section, const QString& name) const;
    void setValue(const QString& section, const QString& name, const QString& value);

    struct Entry {
        QString name;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const QList<Section>& sections() const { return m_sections; }

    // How one value is written after "Name=".
    static QString encodeValue(const QString& value);

private:
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QList<Section> m_sections;
};

struct IniText::Parsed {
    IniText text;
    // Empty when the text was read; otherwise the line and what is wrong with it.
    QString error;
};
