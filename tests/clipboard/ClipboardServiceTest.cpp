// The clipboard monitor and its save pipeline on fakes: a virtual clock for the 0.5 s poll and the
// 0.4 s debounce, a fake clipboard and desktop, and a real store in a temporary folder.
#include "clipboard/ClipboardService.h"
#include "clipboard/ClipSavePipeline.h"
#include "clipboard/HistoryPruner.h"
#include "ClipboardTestSupport.h"
#include "fakes/ClipboardServiceFakes.h"
#include "fakes/FakePasteboard.h"
#include "platform/NotificationNames.h"
#include "platform/PasteboardTypes.h"
#include "store/ModelContext.h"

#include "platform/Dispatch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString textType = PasteboardTypes::utf8PlainText;
const QString pngType = PasteboardTypes::png;
const QString fileURLType = PasteboardTypes::fileURL;
const QString concealedType = PasteboardTypes::concealed;

RunningApplication app(const QString& id, const QString& name = QString())
{
    RunningApplication a;
    a.bundleIdentifier = id;
    a.localizedName = name.isEmpty() ? id : name;
    return a;
}

// A clipboard whose owner adds types after the monitor looked (as a slow owner may).
class ScriptedPasteboard : public FakePasteboard {
public:
    QStringList typesAddedAfterFirstLook;
    QStringList types() override
    {
        QStringList result = FakePasteboard::types();
        if (m_looks++ > 0)
            result += typesAddedAfterFirstLook;
        return result;
    }
    std::optional<QByteArray> data(
        const QString& type, qint64 maxBytes, ReadError* error = nullptr, qint64* size = nullptr) override
    {
        if (typesAddedAfterFirstLook.contains(type))
            return QByteArray("secret");
        return FakePasteboard::data(type, maxBytes, error, size);
    }
    void resetLooks() { m_looks = 0; }

private:
    int m_looks = 0;
};

class ClipboardServiceTest : public ::testing::Test, public ClipboardServiceFakes {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(container);
        preferences.registerDefaults(
            {{"maxHistoryItems", 0}, {"rejectDuplicates", true}, {"downloadLinkPreviews", true}});
        service = std::make_unique<ClipboardService>(
            pasteboard, workspace, preferences, center, crypto.service, links, queue, main, suspension);
        service->setModelContainer(container);
        service->setClock([this] { return now = now.addSecs(1); });
        workspace.frontmost = app("org.example.Editor", "Editor");
        service->startMonitoring();
        settle(10);
    }

    // Moves the virtual clock, running the clipboard queue and the main queue as they fall due.
    void settle(int ms = 1000)
    {
        for (int t = 0; t < ms; t += 10) {
            queue.advance(10);
            drain();
        }
    }

    void copyText(const QString& text) { pasteboard.setContent(textType, text.toUtf8()); }
    // Another application copies, and the monitor gets its time.
    void copy(const QString& text) { offer({{textType, text.toUtf8()}}); }
    void offer(const QList<Pasteboard::Item>& items)
    {
        pasteboard.setContent(items);
        settle();
    }
    void offer(const QString& type, const QByteArray& data) { offer({{type, data}}); }

    std::vector<ClipItemPtr> entries() { return container->mainContext().fetchClipItems(); } // newest first
    QStringList texts()
    {
        QStringList result;
        for (const ClipItemPtr& item : entries())
            result.append(item->searchIndex().value_or(QStringLiteral("<sealed>")));
        return result;
    }
    QStringList types(const ClipItemPtr& item)
    {
        QStringList result;
        for (const ClipRepresentationPtr& r : item->representations())
            result.append(r->typeUTI);
        return result;
    }

    TestCrypto crypto;
    TempStore store;
    std::shared_ptr<ModelContainer> container = store.container;
    ScriptedPasteboard pasteboard;
    std::unique_ptr<ClipboardService> service;
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
};

}

// ---- monitor -------------------------------------------------------------------------------

TEST_F(ClipboardServiceTest, RecordsNewCopiesButNeverWhatWasThereAtStart)
{
    copyText("before start");
    service->startMonitoring();
    settle();
    EXPECT_TRUE(entries().empty());

    copy("first");
    const auto items = entries();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->searchIndex(), "first");
    EXPECT_EQ(items[0]->appBundleID, "org.example.Editor");
    EXPECT_EQ(items[0]->appName, "Editor");
    EXPECT_EQ(items[0]->timestamp, now);
    EXPECT_EQ(types(items[0]), QStringList {textType});
    // Sealed at rest: the plain text is in neither legacy field.
    EXPECT_TRUE(items[0]->legacySearchIndex.isEmpty());
    EXPECT_TRUE(items[0]->representations()[0]->legacyData.isEmpty());
}

TEST_F(ClipboardServiceTest, CopiesWhileSuspendedAreNeverRecorded)
{
    suspension.suspend();
    copy("our own write");
    suspension.resume();
    settle();
    EXPECT_TRUE(entries().empty());

    // A capture already scheduled does not read while suspended either.
    copyText("scheduled");
    settle(500);
    suspension.suspend();
    settle();
    suspension.resume();
    settle();
    EXPECT_TRUE(entries().empty());
}

TEST_F(ClipboardServiceTest, CopiesBetweenTwoTicksGiveOneEntryWithTheLastContent)
{
    workspace.frontmost = app("org.example.A");
    copyText("one");
    copyText("two");
    workspace.frontmost = app("org.example.B");
    copy("three");
    EXPECT_EQ(texts(), QStringList {"three"});
    EXPECT_EQ(entries()[0]->appBundleID, "org.example.B");
}

TEST_F(ClipboardServiceTest, ALaterHandlingReplacesThePendingCapture)
{
    // Two changes whose handling on the main thread comes back to back: only the later capture runs.
    copyText("early");
    queue.advance(500); // tick: the first change waits for the main thread
    copyText("late");
    queue.advance(500); // tick: the second change waits too
    drain();
    settle();
    EXPECT_EQ(texts(), QStringList {"late"});
}

TEST_F(ClipboardServiceTest, BlockedApplicationsAndConcealedCopiesAreDropped)
{
    preferences.setStringListAsJSONData("blockedApps", {"  com.example.Vault ", ""});
    for (const QString& blocked : {QStringLiteral("com.bitwarden.desktop"), QStringLiteral("org.keepassxc.KeePassXC"),
             QStringLiteral("com.example.Vault")}) {
        workspace.frontmost = app(blocked, "Vault");
        copy("password of " + blocked);
        // The blocked application still becomes the last real one.
        EXPECT_EQ(service->lastRealFrontmostApp(), (ClipboardService::AppIdentity {blocked, "Vault"}));
    }
    // A blocked owner of the clipboard counts even when another window is active.
    workspace.frontmost = app("org.example.Editor", "Editor");
    workspace.clipboardOwner = app("org.gnome.seahorse.Application");
    copy("owned by the keyring tool");
    workspace.clipboardOwner.reset();
    // A concealed type drops the whole copy.
    offer({{textType, "hunter2"}, {concealedType, ""}});
    // Any name the desktop knows the application by counts, ignoring case: a password manager
    // named only by its window class, a user entry matching the class of another program.
    RunningApplication classOnly = app("KeePassXC");
    classOnly.identities = {"keepassxc", "KeePassXC"};
    RunningApplication userByClass = app("vault-bin");
    userByClass.identities = {"vault-bin", "COM.EXAMPLE.VAULT"};
    for (const RunningApplication& blocked : {classOnly, userByClass}) {
        workspace.frontmost = blocked;
        copy("password of " + blocked.bundleIdentifier);
    }
    EXPECT_TRUE(entries().empty());

    // A malformed list blocks nothing.
    preferences.set("blockedApps", QByteArray("{not json"));
    EXPECT_TRUE(service->userBlockedApps().isEmpty());
    workspace.frontmost = app("com.example.Vault");
    copy("allowed now");
    EXPECT_EQ(texts(), QStringList {"allowed now"});
}

TEST_F(ClipboardServiceTest, ADroppedChangeCancelsTheCaptureBeforeIt)
{
    // An accepted copy, then a password copy before the accepted one was read: neither text is stored.
    copyText("accepted");
    settle(500);
    workspace.frontmost = app("com.bitwarden.desktop");
    copy("hunter2");
    EXPECT_TRUE(entries().empty());

    workspace.frontmost = app("org.example.Editor");
    copyText("accepted again");
    settle(500);
    offer({{textType, "hunter3"}, {concealedType, ""}});
    EXPECT_TRUE(entries().empty());

    // The same when both changes wait for the main thread and are handled back to back.
    copyText("third");
    queue.advance(500);
    workspace.frontmost = app("com.bitwarden.desktop");
    pasteboard.bumpChangeCount();
    queue.advance(500);
    drain();
    settle();
    EXPECT_TRUE(entries().empty());
}

TEST_F(ClipboardServiceTest, AttributionOfScreenshotToolsInspectorsAndCleanShotFiles)
{
    copy("from editor");
    workspace.frontmost = app("com.getcleanshot.CleanShotX", "CleanShot");
    offer(pngType, imageBytes(4, 4));
    copy("text while the tool is frontmost");
    workspace.frontmost = app("com.sindresorhus.Pasteboard-Viewer", "Viewer");
    copy("seen by the inspector");
    EXPECT_EQ(service->lastRealFrontmostApp().bundleID, "org.example.Editor");
    workspace.frontmost = app("org.example.Browser", "Browser");
    offer({{fileURLType, "file:///home/u/Pictures/CleanShot 2025-03-01.png"},
        {pngType, imageBytes(5, 5, "png", Qt::blue)}});
    workspace.frontmost.reset();
    copy("nobody frontmost");

    const auto items = entries();
    ASSERT_EQ(items.size(), 6u);
    const std::pair<const char*, const char*> expected[] = {
        {"unknown", "Unknown"},
        {"pl.maketheweb.cleanshotx", "CleanShot X"},
        {"org.example.Editor", "Editor"},
        {"org.example.Editor", "Editor"},
        {"com.getcleanshot.CleanShotX", "CleanShot"},
        {"org.example.Editor", "Editor"},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->appBundleID, expected[i].first) << i;
        EXPECT_EQ(items[i]->appName, expected[i].second) << i;
    }
    EXPECT_EQ(service->lastRealFrontmostApp(), (ClipboardService::AppIdentity {"unknown", "Unknown"}));
}

// ---- capture and save ------------------------------------------------------------------------

TEST_F(ClipboardServiceTest, RepeatsAreDroppedByHashAndByStoredPrefix)
{
    copy("Hello");
    copy("Hello");
    EXPECT_EQ(texts().size(), 1);
    copyText("HELLO"); // another hash, but the same first 500 characters ignoring case
    settle();
    EXPECT_EQ(texts(), QStringList {"Hello"});
    EXPECT_EQ(entries()[0]->timestamp, QDateTime(QDate(2025, 3, 1), QTime(12, 0, 1), Qt::UTC)); // kept its time

    preferences.set("rejectDuplicates", false);
    copy("Hello");
    EXPECT_EQ(texts().size(), 1); // still among the last five hashes
    for (int i = 0; i < 5; ++i) {
        copy(QStringLiteral("other %1").arg(i));
    }
    copy("Hello");
    EXPECT_EQ(texts().size(), 7);
    EXPECT_EQ(texts().front(), "Hello");
    EXPECT_EQ(service->saveCountSinceLastPrune(), 8); // the save call rejected by the lookup counted too
}

TEST_F(ClipboardServiceTest, FileCopiesAndEmptyTextsSkipTheStoredPrefixLookup)
{
    copy("report.pdf");
    offer({{textType, "report.pdf"}, {fileURLType, "file:///home/u/report.pdf"}});
    offer(pngType, imageBytes(3, 3));
    offer(pngType, imageBytes(3, 4));
    const auto items = entries();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[2]->cachedIsFileCopy);
    EXPECT_EQ(items[2]->cachedFileName, "report.pdf");
    EXPECT_EQ(items[2]->cachedFileURL, std::nullopt);                  // kept for movies only
    EXPECT_EQ(types(items[2]), (QStringList {fileURLType, textType})); // ranked: file URL above text
}

TEST_F(ClipboardServiceTest, SizeLimitPerTypeAndConcealedTypesAtReadTime)
{
    const QByteArray exact(ClipboardService::maxDataSize, 'a');
    const QByteArray over(ClipboardService::maxDataSize + 1, 'b');
    offer({{QStringLiteral("public.data.exact"), exact}, {QStringLiteral("public.data.over"), over},
        {textType, "big copy"}});
    auto items = entries();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(types(items[0]), (QStringList {textType, QStringLiteral("public.data.exact")}));
    EXPECT_EQ(items[0]->representations()[1]->data()->size(), ClipboardService::maxDataSize);

    // A concealed type that appears after the monitor's test is skipped alone.
    pasteboard.typesAddedAfterFirstLook = {concealedType};
    pasteboard.resetLooks();
    copy("visible part");
    pasteboard.typesAddedAfterFirstLook.clear();
    items = entries();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(types(items[0]), QStringList {textType});

    // A copy too large for the history is refused with one line naming its size and the limit.
    ConsoleCapture console;
    offer(pngType, QByteArray(60 * 1024 * 1024, 'i'));
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(console.lines,
        QStringList {"ClipboardService: not storing public.png of 62914560 bytes: over the limit "
                     "of 52428800 bytes per type"});
}

TEST_F(ClipboardServiceTest, SearchTextFromTheLastPlainTextTypeCutAtTenThousand)
{
    offer({{textType, "utf8 text"}, {PasteboardTypes::plainText, "plain text"}});
    EXPECT_EQ(texts(), QStringList {"plain text"});

    offer({{PasteboardTypes::html, "<b>x</b>"}, {textType, QByteArray("\xff\xfe bad", 6)}});
    EXPECT_EQ(texts().front(), ""); // undecodable text leaves the search text empty

    copy("https://example.com/" + QString(11980, QLatin1Char('a')));
    EXPECT_EQ(texts().front().size(), 10000);
    EXPECT_TRUE(links.requested().isEmpty()); // the whole 12,000 characters were too long for a link
}

TEST_F(ClipboardServiceTest, LinkPreviewsKeepTheTimeOfTheCopy)
{
    copy("  https://example.com/page  ");
    ASSERT_EQ(links.requested(), QList<QUrl> {QUrl("https://example.com/page")});
    EXPECT_TRUE(entries().empty()); // waits for the preview
    copy("copied meanwhile");
    ASSERT_TRUE(links.complete(QStringLiteral("Example Page"), QByteArray("jpeg bytes")));
    settle();
    const auto items = entries();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->searchIndex(), "copied meanwhile");
    EXPECT_EQ(items[1]->linkTitle, "Example Page");
    EXPECT_EQ(items[1]->linkImageData, QByteArray("jpeg bytes"));
    EXPECT_LT(items[1]->timestamp, items[0]->timestamp);

    // A failed preview still stores the copy.
    copy("https://example.com/broken");
    ASSERT_TRUE(links.complete(std::nullopt));
    settle();
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_FALSE(entries()[0]->hasLinkPreview());

    // Not a whole one-line address, or previews switched off: saved at once without a request.
    for (const QString& text :
        {QStringLiteral("see https://example.com"), QStringLiteral("https://a.example\nhttps://b.example"),
            QStringLiteral("https://example.com/") + QString(1990, QLatin1Char('x'))}) {
        copy(text);
    }
    preferences.set("downloadLinkPreviews", false);
    copy("https://example.com/off");
    EXPECT_EQ(links.requested().size(), 2);
    EXPECT_EQ(entries().size(), 7u);

    // Sign-in, reset and one-time links are stored at once, never fetched.
    preferences.set("downloadLinkPreviews", true);
    copy("https://example.com/reset?Token=abc123");
    copy("https://user:secret@example.com/admin");
    EXPECT_EQ(links.requested().size(), 2);
    EXPECT_EQ(entries().size(), 9u);
    EXPECT_FALSE(entries()[0]->hasLinkPreview());
}

TEST_F(ClipboardServiceTest, FileImageAndFinalCutProFacts)
{
    offer({{fileURLType, "file:///home/u/Holiday%20Clip.MOV\n"}});
    offer({{fileURLType, "file:///home/u/PIC.PNG"}, {pngType, imageBytes(400, 100)}});
    offer({{QStringLiteral("com.apple.flexo.proFFPasteboardUTI"), fcpPasteboardData({PNode::str("Cam_A1")}, 0)},
        {PasteboardTypes::tiff, imageBytes(300, 600, "tiff")}});
    offer({{fileURLType, "not a url"},
        {QStringLiteral("NSFilenamesPboardType"),
            "<plist><array><string>/Volumes/Disk/Notes/</string></array></plist>"}});

    const auto items = entries();
    ASSERT_EQ(items.size(), 4u);
    const ClipItemPtr& movie = items[3];
    EXPECT_TRUE(movie->cachedIsFileCopy);
    EXPECT_TRUE(movie->cachedIsVideo);
    EXPECT_EQ(movie->cachedFileName, "Holiday Clip.MOV");
    EXPECT_EQ(movie->cachedFileURL, "file:///home/u/Holiday%20Clip.MOV");
    EXPECT_EQ(movie->contentTypeIcon(), "video");

    const ClipItemPtr& picture = items[2];
    EXPECT_FALSE(picture->cachedIsFileCopy);
    EXPECT_TRUE(picture->cachedHasImage);
    EXPECT_EQ(picture->cachedFileURL, std::nullopt);
    EXPECT_EQ(imageSize(*picture->thumbnailData), QSize(200, 50));

    const ClipItemPtr& fcp = items[1];
    EXPECT_TRUE(fcp->cachedHasFCPContent);
    EXPECT_EQ(fcp->cachedFCPClipCount, 1); // the reader's 0 becomes 1
    EXPECT_EQ(fcp->cachedFCPClipName, "Cam_A1");
    EXPECT_EQ(imageSize(*fcp->thumbnailData), QSize(100, 200));
    EXPECT_EQ(fcp->contentTypeIcon(), "film.fill");
    EXPECT_EQ(items[2]->cachedFCPClipCount, 0);

    EXPECT_TRUE(items[0]->cachedIsFileCopy);
    EXPECT_EQ(items[0]->cachedFileName, "Notes");
}

TEST_F(ClipboardServiceTest, MissingContainerAndFailingSaves)
{
    ConsoleCapture console;
    service->setModelContainer({});
    copy("lost");
    EXPECT_EQ(console.count("ClipboardService: ModelContainer not configured"), 1);
    EXPECT_EQ(service->saveCountSinceLastPrune(), 0);

    service->setModelContainer(container);
    QStringList outcomes;
    service->setSaveOutcomeHandler([&](const QString& error) { outcomes.append(error); });
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(container->path()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TRIGGER failing BEFORE INSERT ON ClipItem WHEN NEW.appName = 'Failing' "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    workspace.frontmost = app("org.example.Failing", "Failing");
    copy("cannot be saved");
    const QStringList failures = console.lines.filter(QRegularExpression("^Failed to save clip item: .*disk full"));
    EXPECT_EQ(failures.size(), 1) << console.lines.join('\n').toStdString();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].contains(QStringLiteral("disk full"))) << outcomes[0].toStdString();
    sqlite3_exec(db, "DROP TRIGGER failing;", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    workspace.frontmost = app("org.example.Editor", "Editor");
    copy("saved later");
    EXPECT_EQ(texts(), QStringList {"saved later"}); // nothing of the failed save lingers
    // A repeat stores nothing and is no outcome.
    copy("saved later");
    EXPECT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes.value(1), QString());
}

TEST_F(ClipboardServiceTest, AnnouncesNewEntriesOnlyWhenAskedTo)
{
    int posted = 0;
    center.observe(NotificationNames::clipboardItemAdded, nullptr, [&](const QVariantMap&) { ++posted; });
    copy("quiet");
    EXPECT_EQ(posted, 0);
    bool visible = true;
    service->setShouldAnnounceNewItems([&] { return visible; });
    copy("announced");
    copyText("announced"); // a repeat stores nothing and announces nothing
    settle();
    EXPECT_EQ(posted, 1);
}

// A locked keychain: the start may prompt once; after that prompt was dismissed, the copy that
// waits and the ticks read quietly, and the copy is stored once the keychain opens.
TEST_F(ClipboardServiceTest, WaitsForTheClipboardKey)
{
    FakeKeychain locked;
    locked.setUnavailable(true);
    ClipboardCryptoService lockedCrypto(locked);
    lockedCrypto.setKeyQueue(&queue);
    lockedCrypto.setClock([this] { return queue.nowMs(); });
    container->setSealer(lockedCrypto); // the store opens what the injected service sealed
    ClipboardService waiting(pasteboard, workspace, preferences, center, lockedCrypto, links, queue, main, suspension);
    waiting.setModelContainer(container);
    service.reset();
    waiting.startMonitoring();
    settle(10);

    ConsoleCapture console;
    copyText("waits for the key");
    settle(3000);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(waiting.isWaitingForKey());
    EXPECT_EQ(console.count("ClipboardService: clipboard key unavailable; capture waits for the keychain"), 1);
    EXPECT_EQ(locked.promptingReadCount(), 1); // the start's prompt only
    EXPECT_GE(locked.readCount(), 6);          // quiet reads at the ticks

    // Unlocked elsewhere (the item exists): the next tick's quiet read loads the key.
    locked.setItem(QString::fromLatin1(ClipboardCryptoService::keychainService),
        QString::fromLatin1(ClipboardCryptoService::keychainAccount), QByteArray(32, 'k'));
    locked.setUnavailable(false);
    settle();
    EXPECT_EQ(locked.promptingReadCount(), 1);
    EXPECT_FALSE(waiting.isWaitingForKey());
    EXPECT_EQ(texts(), QStringList {"waits for the key"});
    EXPECT_TRUE(entries()[0]->legacySearchIndex.isEmpty()); // sealed, not stored in the plain field
}

// ---- pruning -------------------------------------------------------------------------------

TEST_F(ClipboardServiceTest, PrunesEveryEleventhSaveKeepingPinnedEntries)
{
    // 95 older entries, so that the smallest limit the settings offer (100) is soon passed.
    for (int i = 0; i < 95; ++i) {
        ClipSavePipeline::Entry entry;
        entry.timestamp = now.addDays(-1).addSecs(i);
        entry.searchIndex = QStringLiteral("old %1").arg(i);
        container->mainContext().insert(ClipSavePipeline::makeClipItem(entry));
    }
    ASSERT_TRUE(container->mainContext().save());
    preferences.set("maxHistoryItems", 100);
    for (int i = 1; i <= 10; ++i) {
        copy(QStringLiteral("entry %1").arg(i));
        if (i <= 2) {
            const ClipItemPtr newest = entries()[0];
            newest->isPinned = true;
            ASSERT_TRUE(container->mainContext().save());
        }
    }
    EXPECT_EQ(entries().size(), 105u); // saves 1 to 10 never prune

    copy("entry 11");
    auto items = entries();
    ASSERT_EQ(items.size(), 102u); // the 100 newest unpinned plus both pinned
    EXPECT_EQ(items[0]->searchIndex(), "entry 11");
    EXPECT_TRUE(items[9]->isPinned && items[10]->isPinned); // copies 1 and 2
    EXPECT_EQ(items[101]->searchIndex(), "old 4");          // the four oldest went

    for (int i = 12; i <= 21; ++i) {
        copy(QStringLiteral("entry %1").arg(i));
    }
    EXPECT_EQ(entries().size(), 112u);
    copy("entry 22");
    EXPECT_EQ(entries().size(), 102u);
}

TEST_F(ClipboardServiceTest, OnlyALimitTheSettingsOfferPrunes)
{
    // true, "1", 1.9 or a hand-written 5 prune nothing: twelve copies keep every entry.
    size_t stored = 0;
    for (const QVariant& limit : {QVariant(true), QVariant(QStringLiteral("1")), QVariant(1.9), QVariant(5)}) {
        preferences.set("maxHistoryItems", limit);
        for (int i = 1; i <= 12; ++i)
            copy(QStringLiteral("%1 copy %2").arg(limit.toString()).arg(i));
        stored += 12;
        EXPECT_EQ(entries().size(), stored) << limit.toString().toStdString();
    }
    EXPECT_EQ(HistoryPruner::limitFor(0), HistoryPruner::unlimitedHistoryItems);
    EXPECT_EQ(HistoryPruner::limitFor(-3), HistoryPruner::unlimitedHistoryItems);
    for (const int settable : HistoryPruner::settableLimits)
        EXPECT_EQ(HistoryPruner::limitFor(settable), settable);
}

// ---- threads -------------------------------------------------------------------------------

namespace {

// Counts the reads of one type, so a test knows when the capture has the payload in hand.
class CountingPasteboard : public FakePasteboard {
public:
    std::atomic<int> imageReads {0};
    std::optional<QByteArray> data(
        const QString& type, qint64 maxBytes, ReadError* error = nullptr, qint64* size = nullptr) override
    {
        if (type == pngType)
            ++imageReads;
        return FakePasteboard::data(type, maxBytes, error, size);
    }
};

// A 5 MB PNG: noise does not compress.
QByteArray noisePNG(int seed)
{
    QImage image(1400, 1250, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = state | 0xff000000u;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

}

TEST(ClipboardServiceThreads, TheMainThreadKeepsRunningWhileALargeImageIsSaved)
{
    TestCrypto crypto;
    TempStore store;
    CountingPasteboard pasteboard;
    FakeWorkspace workspace;
    workspace.frontmost = app("org.example.Paint", "Paint");
    FakePreferences preferences;
    preferences.registerDefaults({{"maxHistoryItems", 0}, {"rejectDuplicates", true}, {"downloadLinkPreviews", true}});
    NotificationCenter center;
    FakeLinkMetadataProvider links;
    ClipboardSuspension suspension;
    std::unique_ptr<DispatchQueue> queue = DispatchQueue::makeSerial(QStringLiteral("com.quorvel.clipboard"));
    ClipboardService service(
        pasteboard, workspace, preferences, center, crypto.service, links, *queue, DispatchQueue::main(), suspension);
    service.setModelContainer(store.container);
    service.setShouldAnnounceNewItems([] { return true; });
    int added = 0;
    center.observe(NotificationNames::clipboardItemAdded, nullptr, [&](const QVariantMap&) { ++added; });
    service.startMonitoring();

    // A main-thread timer, as the interface's own: its ticks and the longest gap between two.
    int ticks = 0;
    qint64 maxGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        maxGapMs = std::max(maxGapMs, sinceTick.restart());
    });
    auto waitFor = [](const std::function<bool()>& condition) {
        QDeadlineTimer deadline(15000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    };

    const QByteArray first = noisePNG(1);
    ASSERT_GT(first.size(), 5 * 1000 * 1000);
    sinceTick.start();
    timer.start(2);
    pasteboard.setContent(pngType, first);
    ASSERT_TRUE(waitFor([&] { return added == 1; }));
    std::printf("5 MB image capture: longest main-thread gap %lld ms over %d timer ticks\n",
        static_cast<long long>(maxGapMs), ticks);
    RecordProperty("longestMainThreadGapMs", static_cast<int>(maxGapMs));

    // Another connection holds the store's write lock: the save of the next image waits for it
    // while the main thread goes on (the lock is released from the main thread itself).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store.container->path()).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    pasteboard.setContent(pngType, noisePNG(2));
    ASSERT_TRUE(waitFor([&] { return pasteboard.imageReads.load() >= 2; }));
    const int ticksBefore = ticks;
    QDeadlineTimer saving(1000);
    while (!saving.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(ticks, ticksBefore);
    EXPECT_EQ(added, 1);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(waitFor([&] { return added == 2; }));
    EXPECT_EQ(store.container->mainContext().fetchClipItemCount(), 2);
    service.stopMonitoring();
}
