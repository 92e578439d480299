// The database status check: the FCC's page against the archive on disk, and the QRZ form.
#include "core/fcc/FccDbInfo.h"
#include "core/qrz/QrzArchive.h"
#include "core/web/WebRequest.h"
#include "support/QrzService.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QByteArray Page(const QByteArray& cells)
{
    return "<html><body><table>\n<tr><td><a href=\"/download/a_amat.zip\">Applications</a></td>"
           "<td class=\"note\">1.0 MB</td><td class=\"note\">01/01/2000</td></tr>\n"
           "<tr><td><a href=\"/download/l_amat.zip\">Licenses</a></td>" +
           cells + "</tr>\n</table></body></html>\n";
}

// An archive of the size, last modified at noon (local time) of the day.
void MakeArchive(const QString& path, qint64 size, const QDate& day)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    QVERIFY(file.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}

} // namespace

class TestFccDbInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void availableText_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("available"); // empty: none
        QTest::addColumn<QString>("why");
        QTest::newRow("the two cells after the archive")
            << Page("<td class=\"note\">123.4 MB</td><td class=\"note\">06/30/2011</td>")
            << "06/30/2011 at 123.4 MB"
            << "";
        QTest::newRow("blanks around the values")
            << Page("<td class='note'> 123.4 MB&nbsp;</td>\n<td class='note'>\n06/30/2011 </td>")
            << "06/30/2011 at 123.4 MB"
            << "";
        QTest::newRow("archive not listed") << QByteArray("<html><body>Maintenance</body></html>") << ""
                                            << "The FCC's page does not list l_amat.zip.";
        const QString noCells =
            QStringLiteral("The FCC's page lists l_amat.zip without the expected \"note\" cells.");
        QTest::newRow("no note cells") << Page("<td>123.4 MB</td>") << "" << noCells;
        QTest::newRow("one note cell") << Page("<td class=\"note\">123.4 MB</td>") << "" << noCells;
        QTest::newRow("attributes after the class")
            << Page("<td class=\"note\" align=\"right\">123.4 MB</td><td class=\"note\" "
                    "align=\"right\">06/30/2011</td>")
            << "" << noCells;
        QTest::newRow("markup inside a cell")
            << Page("<td class=\"note\"><b>123.4 MB</b></td><td class=\"note\">06/30/2011</td>") << ""
            << noCells;
    }
    void availableText()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, available);
        QFETCH(QString, why);
        QString reason;
        const std::optional<QString> text = CFCCDbInfo::AvailableText(page, &reason);
        QCOMPARE(text.value_or(QString()), available);
        QCOMPARE(reason, why);
    }

    void currentText()
    {
        CScratch dir;
        const QString archive = dir.File(QStringLiteral("l_amat.zip"));
        QString why;
        QCOMPARE(CFCCDbInfo::CurrentText(archive, &why), QStringLiteral("Unknown"));
        QCOMPARE(why, QStringLiteral("There is no l_amat.zip in %1.").arg(dir.Path()));
        MakeArchive(archive, 123456789, QDate(2011, 7, 3));
        QCOMPARE(CFCCDbInfo::CurrentText(archive), QStringLiteral("7/3/2011 at 123 MB"));
        MakeArchive(archive, 999999, QDate(2024, 12, 31));
        QCOMPARE(CFCCDbInfo::CurrentText(archive), QStringLiteral("12/31/2024 at 0 MB"));
    }

    // Each press asks the FCC again and shows what is there now.
    void twoPressesRefreshBothTexts()
    {
        CQrzService server;
        CScratch dir;
        const QString archive = dir.File(QStringLiteral("l_amat.zip"));
        CWebRequest http;
        CFCCDbInfo info;
        QCOMPARE(info.m_strAvailable, QStringLiteral("Unknown"));
        QCOMPARE(info.m_strCurrent, QStringLiteral("Unknown"));

        server.SetFccPage(Page("<td class=\"note\">123.4 MB</td><td class=\"note\">06/30/2011</td>"));
        info.Apply(CFCCDbInfo::CheckFccWebsite(http, server.HttpHost(), archive));
        QCOMPARE(info.m_strAvailable, QStringLiteral("06/30/2011 at 123.4 MB"));
        QCOMPARE(info.m_strCurrent, QStringLiteral("Unknown"));
        QCOMPARE(info.m_strReason, QStringLiteral("There is no l_amat.zip in %1.").arg(dir.Path()));

        server.SetFccPage(Page("<td class=\"note\">124.0 MB</td><td class=\"note\">07/07/2011</td>"));
        MakeArchive(archive, 123456789, QDate(2011, 7, 3));
        info.Apply(CFCCDbInfo::CheckFccWebsite(http, server.HttpHost(), archive));
        QCOMPARE(info.m_strAvailable, QStringLiteral("07/07/2011 at 124.0 MB"));
        QCOMPARE(info.m_strCurrent, QStringLiteral("7/3/2011 at 123 MB"));
        QCOMPARE(info.m_strReason, QString());

        const QList<QJsonObject> requests = server.Requests();
        QCOMPARE(requests.size(), 2);
        for (const QJsonObject& r : requests)
            QCOMPARE(r[QStringLiteral("path")].toString(),
                     QStringLiteral("/uls/index.htm?job=transaction&page=weekly"));

        // A page that cannot be read keeps the text of the last press and says why.
        info.Apply(CFCCDbInfo::CheckFccWebsite(http, QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()),
                                               archive));
        QCOMPARE(info.m_strAvailable, QStringLiteral("07/07/2011 at 124.0 MB"));
        QVERIFY2(info.m_strReason.startsWith(QLatin1String("The FCC's page cannot be read: ")),
                 qPrintable(info.m_strReason));
    }

    // "Check QRZ Website" sends the password over HTTPS only; the QRZ form's texts stay "Unknown".
    void qrzCheckKeepsTheTextsAndThePassword()
    {
        CQrzService server;
        CScratch dir;
        CFCCDbInfo qrz;
        qrz.SetQrzForm();
        qrz.OnInitDialog();
        QCOMPARE(qrz.WindowTitle(), QStringLiteral("QRZ Database Dialog"));
        QCOMPARE(qrz.ButtonCaption(), QStringLiteral("Check QRZ Website"));
        bool saved = true;
        qrz.m_strReason = QrzArchive::Download(server.HttpHost(), QStringLiteral("n0tst"),
                                               QStringLiteral("secret"), dir.Path(), {}, &saved);
        QVERIFY(!saved);
        QCOMPARE(qrz.m_strReason,
                 QStringLiteral("The QRZ archive is fetched over HTTPS only; the QRZ web host \"%1\" is "
                                "not an https:// address.")
                     .arg(server.HttpHost()));
        QCOMPARE(server.Requests().size(), 0);
        QCOMPARE(qrz.m_strAvailable, QStringLiteral("Unknown"));
        QCOMPARE(qrz.m_strCurrent, QStringLiteral("Unknown"));

        // A host without a scheme is asked over HTTPS: the plain server sees a handshake, no password.
        qrz.m_strReason = QrzArchive::Download(server.BareHost(), QStringLiteral("n0tst"),
                                               QStringLiteral("secret"), dir.Path(), {}, &saved);
        QVERIFY(!saved);
        QVERIFY(!server.RawLog().contains("secret"));
        QCOMPARE(server.Kinds(), QStringList{"invalid"});
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void qrzArchiveAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare host") << "www.qrz.com"
                                   << "https://n0%20tst:p&ss;w@www.qrz.com/dl/"
                                      "?f=qrz_csv_111016.zip&username=n0%20tst&password=p%26ss%3Bw";
        QTest::newRow("https") << "https://www.qrz.com/"
                               << "https://n0%20tst:p&ss;w@www.qrz.com/dl/"
                                  "?f=qrz_csv_111016.zip&username=n0%20tst&password=p%26ss%3Bw";
        QTest::newRow("plain http refused") << "http://www.qrz.com"
                                            << "";
    }
    void qrzArchiveAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QCOMPARE(QrzArchive::DownloadUrl(host, QStringLiteral("n0 tst"), QStringLiteral("p&ss;w")), url);
    }
};

QTEST_GUILESS_MAIN(TestFccDbInfo)
#include "tst_fccdbinfo.moc"
