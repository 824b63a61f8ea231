/*
 * Builds the About box as a vertical column: five version labels filled from version information,
 * a contact line, two links to the readme and licence documents, and an OK button. Every control
 * is kept in m_controls under a numeric id, and that map is how the version filler and setOpener
 * find the controls afterwards. Each document link points to the first matching file found in the
 * program folder or one of the folders above it.
 */
#include "fcs/app/AboutDlg.h"

#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/VersionInfo.h"
#include "fcs/resources/StringTable.h"
#include "platform/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kOk = 1;
constexpr int kFirstVersionItem = 181;
constexpr int kContact = 186;
constexpr int kReadmeLink = 187;
constexpr int kLicenceLink = 188;
constexpr int kPublisher = 470;
constexpr int kReadmeText = 471;
constexpr int kReadmeFile = 472;
constexpr int kLicenceText = 473;
constexpr int kLicenceFile = 474;
// Number of parent folders searched beyond the program folder itself, so four folders are tried in
// all.
constexpr int kFoldersAbove = 3;
}

CAboutDlg::CAboutDlg(QWidget* parent, const QString& programDir) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About TervoFCS"));
    // An installed program keeps README.md and LICENSE with its pictures.
    const QString folder = programDir.isEmpty() ? ResourceFolder::ForRunningProgram() : programDir;
    auto* layout = new QVBoxLayout(this);

    // The version items name the value they show until they are filled.
    const char* keys[] = {"FileDescription", "FileVersion", "LegalCopyright", "Comments", "PrivateBuild"};
    // Ids run on consecutively from the first version item, one per key, so the five keys take ids
    // 181 to 185 in the order listed.
    int id = kFirstVersionItem;
    for (const char* key : keys) {
        auto* item = new QLabel(QString::fromLatin1(key), this);
        item->setWordWrap(true);
        m_controls.insert(id++, item);
        layout->addWidget(item);
    }
    // The filler finds labels by id; qobject_cast yields null for a control that is not a QLabel.
    CVersionInfo().FillDialog([this](int item) { return qobject_cast<QLabel*>(control(item)); });

    auto* contact = new QLabel(Str(kPublisher), this);
    m_controls.insert(kContact, contact);
    layout->addWidget(contact);

    auto addLink = [&](int linkId, int textId, int fileId) {
        auto* link = new CHyperlinkStatic(Str(textId), this);
        // The target is resolved once, while the dialog is being built.
        link->SetTarget(FindDocument(folder, Str(fileId)));
        // A painted text: screen readers find the link by it.
        link->setAccessibleName(link->linkText());
        m_controls.insert(linkId, link);
        layout->addWidget(link);
    };
    addLink(kReadmeLink, kReadmeText, kReadmeFile);
    addLink(kLicenceLink, kLicenceText, kLicenceFile);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    m_controls.insert(kOk, ok);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::setOpener(const std::function<void(const QString&)>& opener)
{
    // The cast does not check the type, so these two ids must hold hyperlink controls, as addLink
    // inserts them.
    for (const int id : {kReadmeLink, kLicenceLink})
        static_cast<CHyperlinkStatic*>(control(id))->setOpener(opener);
}

QString CAboutDlg::FindDocument(const QString& programDir, const QString& name)
{
    QDir dir(programDir);
    // Level 0 is the given folder and each further level moves one folder up; for a program in
    // /opt/x/bin/release, a readme in /opt/x is found at level 2.
    for (int level = 0; level <= kFoldersAbove; ++level) {
        const QFileInfo candidate(dir.filePath(name));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
        // cdUp fails at the file system root, and the search then ends early.
        if (!dir.cdUp())
            break;
    }
    // When no level has the file, the path inside the program folder is returned anyway, so the
    // link still names where the file was expected.
    return QDir(programDir).absoluteFilePath(name);
}
