#include "StoreTestSupport.h"
#include "server/intake/ReportRequest.h"
#include "server/store/Connection.h"
#include "server/store/Figures.h"
#include "server/store/HeadlineIds.h"
#include "server/store/ReportTable.h"
#include "server/store/Schema.h"
#include "server/store/SourceStates.h"
#include "server/store/StoreError.h"
#include "server/store/UserTable.h"

#include <QVariant>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <sstream>
#include <thread>

namespace brisma::server::test {
namespace {

const std::string kStamp = "&date=20261208&time=102030";
const std::int64_t kDay = japanMs(2026, 12, 9);

void report(ReportTable& reports, const std::string& target, std::int64_t receivedMs) {
    const Request request = readRequest(target);
    ASSERT_EQ(request.route, Route::Report) << target;
    reports.add(request.kind, request.query, receivedMs).get();
}

std::string exported(const ReportTable& reports, std::int64_t sinceMs = 0) {
    std::ostringstream out;
    reports.exportLines(out, sinceMs);
    return out.str();
}

// The stored profile of `id`, key by key.
std::vector<std::pair<std::string, std::optional<std::string>>> profile(const Database& database,
                                                                        const std::string& id) {
    Connection connection(database.address());
    QSqlQuery rows =
        connection.select(u"SELECT name, value FROM user_fields WHERE userid = ? ORDER BY pos"_qs);
    rows.bindValue(0, QString::fromStdString(id));
    Connection::run(rows);
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;
    while (rows.next())
        fields.emplace_back(rows.value(0).toString().toStdString(),
                            rows.value(1).isNull() ? std::nullopt
                                                   : std::optional(rows.value(1).toString().toStdString()));
    return fields;
}

TEST_P(StoreTest, ReportsAreExportedAsTheyArrived) {
    UserTable(*database).keepUser("DEMO0001", kDay).get();
    ReportTable reports(*database);
    const std::string head = "?version=3.1.1&userid=DEMO0001&channel=";
    report(reports, "/log/click" + head + "005&type=desktop3&id=0051234567890123456" + kStamp, kDay);
    report(reports,
           "/log/adview" + head + "999&type=desktop3&id=9990000000000000001&adtype=ticker_banner&com=each" +
               kStamp,
           kDay + 1);
    report(reports, "/log/view?banner=9990000000000000001" + kStamp, kDay + 2);
    report(reports, "/log/search?q=%E4%BE%8B%22%5C&q=2&bare" + kStamp, kDay + 1003);

    const std::string expected =
        R"({"kind":"click","userid":"DEMO0001","channel":"005","id":"0051234567890123456","adtype":null,"com":null,)"
        R"("date":"20261208","time":"102030","query":[["version","3.1.1"],["userid","DEMO0001"],["channel","005"],)"
        R"(["type","desktop3"],["id","0051234567890123456"],["date","20261208"],["time","102030"]],)"
        R"("received":"2026-12-08T15:00:00.000Z"})"
        "\n"
        R"({"kind":"adview","userid":"DEMO0001","channel":"999","id":"9990000000000000001","adtype":"ticker_banner",)"
        R"("com":"each","date":"20261208","time":"102030","query":[["version","3.1.1"],["userid","DEMO0001"],)"
        R"(["channel","999"],["type","desktop3"],["id","9990000000000000001"],["adtype","ticker_banner"],)"
        R"(["com","each"],["date","20261208"],["time","102030"]],"received":"2026-12-08T15:00:00.001Z"})"
        "\n"
        R"({"kind":"view","userid":null,"channel":null,"id":null,"adtype":null,"com":null,"date":"20261208",)"
        R"("time":"102030","query":[["banner","9990000000000000001"],["date","20261208"],["time","102030"]],)"
        R"("received":"2026-12-08T15:00:00.002Z"})"
        "\n"
        R"({"kind":"log","userid":null,"channel":null,"id":null,"adtype":null,"com":null,"date":"20261208",)"
        R"("time":"102030","query":[["q","例\"\\"],["q","2"],["bare",null],["date","20261208"],["time","102030"]],)"
        R"("received":"2026-12-08T15:00:01.003Z"})"
        "\n";
    EXPECT_EQ(exported(reports), expected);
    // Since a time: only what was received from it on.
    EXPECT_EQ(exported(reports, kDay + 2), expected.substr(expected.find(R"({"kind":"view")")));
}

TEST_P(StoreTest, UsersRegisterWithUniqueIdsUpdateTheirProfileAndAreForgotten) {
    UserTable users(*database);
    ReportTable reports(*database);
    // A registration as the client sends it: its e-mail address split by the `&` inside it.
    const Request registration =
        readRequest("/user?com=regist&version=3.1.1&type=desktop3&email=a&b@example.jp"
                    "&sex=1&bday=19800102&prefecture=0&carier=6" +
                    kStamp);
    std::vector<std::future<std::string>> pending;
    std::vector<std::thread> clients;
    std::mutex mutex;
    for (int client = 0; client < 4; ++client)
        clients.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::future<std::string> id = users.registerUser(registration.query, kDay);
                std::lock_guard lock(mutex);
                pending.push_back(std::move(id));
            }
        });
    for (std::thread& client : clients)
        client.join();
    std::set<std::string> ids;
    for (auto& id : pending)
        ids.insert(id.get());
    ASSERT_EQ(ids.size(), 200u);
    for (const std::string& id : ids)
        ASSERT_TRUE(id.size() == 20 &&
                    std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(c); }))
            << id;

    const std::string taro = *ids.begin();
    const std::string hanako = *ids.rbegin();
    using Fields = std::vector<std::pair<std::string, std::optional<std::string>>>;
    EXPECT_EQ(profile(*database, taro), (Fields{{"com", "regist"},
                                                {"version", "3.1.1"},
                                                {"type", "desktop3"},
                                                {"email", "a"},
                                                {"b@example.jp", std::nullopt},
                                                {"sex", "1"},
                                                {"bday", "19800102"},
                                                {"prefecture", "0"},
                                                {"carier", "6"},
                                                {"date", "20261208"},
                                                {"time", "102030"}}));

    const Request update = readRequest("/user?com=update&id=" + taro + "&email=t@example.jp&sex=2");
    EXPECT_TRUE(users.updateProfile(taro, update.query, kDay).get());
    EXPECT_EQ(profile(*database, taro),
              (Fields{{"com", "update"}, {"id", taro}, {"email", "t@example.jp"}, {"sex", "2"}}));
    for (const std::string& unknown : {std::string(), std::string("NoSuchUser")}) {
        EXPECT_FALSE(users.updateProfile(unknown, update.query, kDay).get());
        EXPECT_TRUE(profile(*database, unknown).empty());
    }

    for (const std::string& id : {taro, hanako, taro})
        report(reports, "/log/update?userid=" + id + "&channel=001&com=open" + kStamp, kDay);
    const Forgotten forgotten = users.forget(taro).get();
    EXPECT_EQ(forgotten.users, 1);
    EXPECT_EQ(forgotten.reports, 2);
    EXPECT_TRUE(profile(*database, taro).empty());
    EXPECT_FALSE(profile(*database, hanako).empty());
    const std::string left = exported(reports);
    EXPECT_EQ(left.find(taro), std::string::npos);
    EXPECT_NE(left.find(hanako), std::string::npos);
}

TEST_P(StoreTest, FiguresCountByJapaneseDayAndOldReportsAreDeleted) {
    UserTable users(*database);
    ReportTable reports(*database);
    const std::string known = users.registerUser({}, kDay + 5).get();
    users.registerUser({}, kDay - 5).get();
    const std::string byKnown = "?userid=" + known + "&type=desktop3";
    // Midnight in Japan is 15:00 UTC: the first report belongs to the day before.
    const std::vector<StoredHeadline> listed =
        HeadlineIds(*database).see(5, {{"a", kDay / 1000, "見出し"}}, kDay / 1000).get();
    const std::string headline = listed[0].id;
    report(reports, "/log/click" + byKnown + "&channel=005&id=0050000000000000001", kDay - 1);
    report(reports, "/log/click" + byKnown + "&channel=005&id=" + headline, kDay);
    report(reports, "/log/click?userid=U123&channel=005&id=" + headline, kDay + 10);
    report(reports, "/log/click" + byKnown + "&channel=007&id=0070000000000000009", kDay + 20);
    report(reports, "/log/adclick" + byKnown + "&channel=012&adtype=pr&id=0120000000000000001", kDay + 30);
    report(reports,
           "/log/adview" + byKnown + "&channel=999&id=9990000000000000001&adtype=ticker_banner&com=each",
           kDay + 40);
    report(reports, "/log/view?banner=9990000000000000001", kDay + 50);
    report(reports, "/log/update" + byKnown + "&channel=001&com=open", kDay + 60);
    report(reports, "/log/update?userid=U123&channel=001&com=close", japanMs(2026, 12, 9, 23, 59, 59));

    const Figures figures = readFigures(*database, kDay - 86'400'000, kDay + 86'400'000, 2);
    ASSERT_EQ(figures.days.size(), 2u);
    const DayFigures& before = figures.days[0];
    const DayFigures& day = figures.days[1];
    EXPECT_EQ(before.day, 20261208);
    EXPECT_EQ(before.channels.at("005").clicks, 1);
    EXPECT_EQ(before.activeUsers, 1);
    EXPECT_EQ(before.registrations, 1);
    EXPECT_EQ(day.day, 20261209);
    EXPECT_EQ(day.channels.at("005").clicks, 2);
    EXPECT_EQ(day.channels.at("007").clicks, 1);
    EXPECT_EQ(day.channels.at("012").clicks, 1);
    EXPECT_EQ(day.channels.at("999").views, 1);
    EXPECT_EQ(day.channels.at("").views, 1);
    EXPECT_EQ(day.activeUsers, 1); // U123 is no registered user
    EXPECT_EQ(day.registrations, 1);
    EXPECT_EQ(day.opens, 1);
    EXPECT_EQ(day.closes, 1);
    ASSERT_EQ(figures.top.size(), 2u);
    EXPECT_EQ(figures.top[0].id, headline);
    EXPECT_EQ(figures.top[0].title, "見出し");
    EXPECT_EQ(figures.top[0].clicks, 2);
    EXPECT_EQ(figures.top[1].id, "0050000000000000001");
    EXPECT_EQ(figures.top[1].title, std::nullopt);

    EXPECT_EQ(reports.deleteBefore(kDay).get(), 1);
    EXPECT_EQ(readFigures(*database, kDay - 86'400'000, kDay, 2).days[0].channels.size(), 0u);
    EXPECT_EQ(readFigures(*database, kDay, kDay + 86'400'000, 2).days[0].channels.at("005").clicks, 2);
}

TEST_P(StoreTest, HeadlineIdsAndSourceStatesOutliveTheProcess) {
    const std::int64_t now = kDay / 1000 + 3600; // 01:00 in Japan
    const std::int64_t published = now - 600;    // 00:50
    std::vector<StoredHeadline> first = HeadlineIds(*database)
                                            .see(5,
                                                 {{"a", published, "A"},
                                                  {"b", published + 30, "B"},
                                                  {"c", std::nullopt, "C"},
                                                  {"d", now + 601, "D"}},
                                                 now)
                                            .get();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].id, "0052026120900500001");
    EXPECT_EQ(first[1].id, "0052026120900500002"); // the same minute: the next number
    EXPECT_EQ(first[2].id, "0052026120901000001"); // no date: first seen
    EXPECT_EQ(first[3].id, "0052026120901000002"); // too far ahead: first seen
    EXPECT_EQ(first[3].date, now);

    const SourceState kept{"https://news.example.jp/rss",
                           true,
                           std::string("\0\x82\xA0<rss/>\xFF", 9),
                           "Shift_JIS",
                           "https://news.example.jp/rss2",
                           "\"e1\"",
                           "Tue, 08 Dec 2026 10:00:00 GMT",
                           kDay + 300'500,
                           2,
                           kDay};
    SourceStates(*database).save(kept).get();
    SourceState changed = kept;
    changed.etag = "\"e2\"";
    SourceStates(*database).save(changed).get();

    reopen();
    HeadlineIds ids(*database);
    const std::vector<StoredHeadline> again =
        ids.see(5, {{"b", std::nullopt, "B"}, {"a", now, "A"}}, now + 60).get();
    EXPECT_EQ(again[0].id, first[1].id);
    EXPECT_EQ(again[1].id, first[0].id);
    EXPECT_EQ(again[1].date, published);
    EXPECT_EQ(ids.see(6, {{"a", published, "A"}}, now).get()[0].id, "0062026120900500001");
    EXPECT_EQ(ids.forgetUnlistedSince(now + 60).get(), 3); // c and d in 5, a in 6

    const std::optional<SourceState> loaded = SourceStates(*database).load(kept.address).get();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->body, kept.body);
    EXPECT_EQ(loaded->etag, "\"e2\"");
    EXPECT_EQ(std::tie(loaded->hasBody, loaded->charset, loaded->finalAddress, loaded->lastModified,
                       loaded->nextFetchMs, loaded->failures, loaded->savedMs),
              std::tie(kept.hasBody, kept.charset, kept.finalAddress, kept.lastModified, kept.nextFetchMs,
                       kept.failures, kept.savedMs));
    EXPECT_FALSE(SourceStates(*database).load("https://other.example.jp/").get());
}

// Two server processes on one database: one connection each, as here.
TEST_P(StoreTest, TwoServersGiveTheSameIdsShareCopiesAndFetchInTurn) {
    Database other(database->address());
    const std::int64_t now = kDay / 1000;
    std::vector<Sighting> items;
    for (int n = 0; n < 40; ++n)
        items.push_back({"item" + std::to_string(n), now - n % 3 * 60, "t"});
    std::vector<StoredHeadline> mine;
    std::thread mineSees([&] {
        for (const Sighting& item : items)
            mine.push_back(HeadlineIds(*database).see(1, {item}, now).get()[0]);
    });
    std::vector<StoredHeadline> theirs = HeadlineIds(other).see(1, items, now).get();
    mineSees.join();
    std::set<std::string> distinct;
    for (std::size_t n = 0; n < items.size(); ++n) {
        EXPECT_EQ(mine[n].id, theirs[n].id) << n;
        distinct.insert(theirs[n].id);
    }
    EXPECT_EQ(distinct.size(), items.size());

    SourceStates ours(*database);
    SourceStates others(other);
    const std::string address = "https://news.example.jp/rss";
    EXPECT_TRUE(ours.claim(address, "a", kDay, kDay + 60'000).get());
    EXPECT_FALSE(others.claim(address, "b", kDay + 59'999, kDay + 120'000).get());
    EXPECT_TRUE(ours.claim(address, "a", kDay + 30'000, kDay + 90'000).get());    // renewed by its owner
    EXPECT_TRUE(others.claim(address, "b", kDay + 90'000, kDay + 150'000).get()); // ran out
    EXPECT_FALSE(ours.claim(address, "a", kDay + 100'000, kDay + 160'000).get());
    EXPECT_FALSE(others.load(address).get()->hasBody);

    SourceState fetched{address, true, "<rss/>", "", address, "", "", kDay + 400'000, 0, kDay + 100'000};
    others.save(fetched).get();
    const std::vector<SourceState> seen = ours.savedSince(kDay + 100'000).get();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "<rss/>");
    EXPECT_TRUE(ours.savedSince(kDay + 100'001).get().empty());
    EXPECT_TRUE(others.claim(address, "b", kDay + 100'000, kDay + 150'000).get()); // saving kept the lease
}

TEST_P(StoreTest, TheWriterReconnectsToARestartedServer) {
    if (!postgres)
        GTEST_SKIP() << "SQLite has no server to lose";
    ReportTable reports(*database);
    report(reports, "/log/click?id=1", kDay);
    postgres->restart();
    // The report that meets the cut connection fails (it is not answered); the next one is stored.
    try {
        report(reports, "/log/click?id=2", kDay + 1);
    } catch (const StoreError&) {
    }
    report(reports, "/log/click?id=3", kDay + 2);
    const std::string stored = exported(reports);
    EXPECT_NE(stored.find(R"("id":"1")"), std::string::npos);
    EXPECT_NE(stored.find(R"("id":"3")"), std::string::npos);
}

// Servers started together on a new database: every one finds the schema, made once.
TEST_P(StoreTest, ServersStartingTogetherMakeTheSchemaOnce) {
    database.reset();
    setting = postgres ? postgres->createDatabase("together") : "";
    const std::string dataFolder = folder.path().toStdString() + "/together";
    std::filesystem::create_directory(dataFolder);
    const DatabaseAddress address = DatabaseAddress::fromSetting(setting, dataFolder);
    constexpr int kServers = 8;
    std::latch connected(kServers);
    std::atomic<int> failures{0};
    std::vector<std::thread> servers;
    for (int n = 0; n < kServers; ++n)
        servers.emplace_back([&] {
            Connection connection(address);
            connected.arrive_and_wait();
            try {
                prepareSchema(connection);
            } catch (const StoreError& e) {
                ++failures;
                ADD_FAILURE() << e.what();
            }
        });
    for (std::thread& server : servers)
        server.join();
    EXPECT_EQ(failures, 0);
    Connection connection(address);
    QSqlQuery versions = connection.select(u"SELECT COUNT(*) FROM schema_version"_qs);
    Connection::run(versions);
    ASSERT_TRUE(versions.next());
    EXPECT_EQ(versions.value(0).toInt(), 1);
}

// A database made before schedules were kept in milliseconds keeps its sources' schedules.
TEST_P(StoreTest, ScheduleKeptInSecondsIsReadInMilliseconds) {
    database.reset();
    setting = postgres ? postgres->createDatabase("seconds") : "";
    const std::string dataFolder = folder.path().toStdString() + "/seconds";
    std::filesystem::create_directory(dataFolder);
    const DatabaseAddress address = DatabaseAddress::fromSetting(setting, dataFolder);
    {
        Connection first(address);
        first.exec(u"CREATE TABLE schema_version (version INTEGER NOT NULL)"_qs);
        first.exec(u"INSERT INTO schema_version (version) VALUES (1)"_qs);
        first.exec(u"CREATE TABLE sources (address TEXT PRIMARY KEY, has_body INTEGER NOT NULL, body "_qs +
                   (postgres ? u"BYTEA"_qs : u"BLOB"_qs) +
                   u", charset TEXT NOT NULL, final_address TEXT NOT NULL, etag TEXT NOT NULL, "
                   "last_modified TEXT NOT NULL, next_fetch BIGINT NOT NULL, failures INTEGER NOT NULL, "
                   "saved BIGINT NOT NULL, lease_owner TEXT NOT NULL, lease_until BIGINT NOT NULL)"_qs);
        first.exec(u"INSERT INTO sources VALUES ('https://news.example.jp/rss', 0, NULL, '', '', '', '', "
                   "1796000000, 2, 1796000000500, '', 0)"_qs);
    }
    Database upgraded(address);
    const std::optional<SourceState> state = SourceStates(upgraded).load("https://news.example.jp/rss").get();
    ASSERT_TRUE(state);
    EXPECT_EQ(
        std::tie(state->nextFetchMs, state->failures, state->savedMs, state->lastFetchMs, state->lastError),
        std::tuple(1'796'000'000'000, 2, 1'796'000'000'500, 0, ""));
}

// A file that is no database is refused, and the refused connection leaves nothing registered.
TEST(ConnectionTest, AFileThatIsNoDatabaseIsRefusedWithoutATrace) {
    QTemporaryDir folder;
    const DatabaseAddress address = DatabaseAddress::fromSetting("", folder.path().toStdString());
    std::ofstream(address.file) << std::string(4096, 'x');
    const qsizetype before = QSqlDatabase::connectionNames().size();
    EXPECT_THROW(Connection{address}, StoreError);
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before);
}

TEST(DatabaseAddressTest, ReadsTheSettingsForms) {
    const DatabaseAddress sqlite = DatabaseAddress::fromSetting("", "/srv/brisma/var");
    EXPECT_FALSE(sqlite.postgres);
    EXPECT_EQ(sqlite.file, "/srv/brisma/var/brisma.sqlite");

    const DatabaseAddress tcp =
        DatabaseAddress::fromSetting("postgresql://ops:s%40cret@db.example.jp:5433/news", "");
    EXPECT_TRUE(tcp.postgres);
    EXPECT_EQ(std::tie(tcp.user, tcp.password, tcp.hosts, tcp.ports, tcp.database),
              std::make_tuple(std::string("ops"), std::string("s@cret"),
                              std::vector<std::string>{"db.example.jp"}, std::vector<int>{5433},
                              std::string("news")));
    EXPECT_EQ(tcp.describe().find("cret"), std::string::npos); // no password in a log line

    const DatabaseAddress socket =
        DatabaseAddress::fromSetting("postgresql:///news?host=/run/pg%20x&port=20001", "");
    EXPECT_EQ(
        std::tie(socket.hosts, socket.ports, socket.database),
        std::make_tuple(std::vector<std::string>{"/run/pg x"}, std::vector<int>{20001}, std::string("news")));

    for (const char* bad : {"mysql://db/news", "postgresql://db.example.jp/", "var/brisma.sqlite",
                            "postgresql:///news?port=five"})
        EXPECT_THROW(DatabaseAddress::fromSetting(bad, ""), StoreError) << bad;
}

// Each accepted form as the driver's options and as the log line names it (never the password).
TEST(DatabaseAddressTest, PassesLibpqParametersOnAndRefusesTheRest) {
    const struct {
        const char* setting;
        const char* options;
        const char* described;
    } accepted[] = {
        {"postgresql://ops:s%40cret@db.example.jp:5433/news",
         "host=db.example.jp port=5433 connect_timeout=10", "PostgreSQL news on db.example.jp port 5433"},
        {"postgresql:///news?host=/run/pg%20x&port=20001&user=brisma",
         "host='/run/pg x' port=20001 connect_timeout=10", "PostgreSQL news on /run/pg x port 20001"},
        {"postgres:///news", "connect_timeout=10", "PostgreSQL news on the default socket"},
        {"postgresql:///news?host=/a,/b&port=5432,5433", "host=/a,/b port=5432,5433 connect_timeout=10",
         "PostgreSQL news on /a port 5432, /b port 5433"},
        {"postgresql:///news?host=/a,/b&port=5432", "host=/a,/b port=5432 connect_timeout=10",
         "PostgreSQL news on /a, /b port 5432"},
        {"postgresql://ops:pw@h1:5432,[2001:db8::1]:5433,h3/news",
         "host=h1,2001:db8::1,h3 port=5432,5433, connect_timeout=10",
         "PostgreSQL news on h1 port 5432, 2001:db8::1 port 5433, h3"},
        {"postgresql://h1/news?sslmode=verify-full&sslrootcert=/etc/brisma/ca.pem&connect_timeout=3&"
         "application_name=brisma%20o%27neil%5C&target_session_attrs=read-write",
         R"(host=h1 sslmode=verify-full sslrootcert=/etc/brisma/ca.pem connect_timeout=3 application_name='brisma o\'neil\\' target_session_attrs=read-write)",
         "PostgreSQL news on h1"},
    };
    for (const auto& form : accepted) {
        const DatabaseAddress address = DatabaseAddress::fromSetting(form.setting, "");
        EXPECT_EQ(address.connectOptions(), form.options) << form.setting;
        EXPECT_EQ(address.describe(), form.described) << form.setting;
    }

    const std::pair<const char*, const char*> refused[] = {
        {"postgresql://h1/news?sslmod=require", R"(unknown parameter "sslmod")"},
        {"postgresql://h1/news?sslmode=required",
         R"(sslmode "required" is none of disable, allow, prefer, require, verify-ca, verify-full)"},
        {"postgresql://h1/news?target_session_attrs=master",
         R"(target_session_attrs "master" is none of any, read-write, read-only, primary, standby, prefer-standby)"},
        {"postgresql://h1/news?connect_timeout=soon", R"(connect_timeout "soon" is not a number of seconds)"},
        {"postgresql:///news?host=/a,/b&port=5432,5433,5434",
         "3 ports for 2 hosts: give one port for all or one for each"},
        {"postgresql://h1:5432,h2:x/news", R"(the port "x" is not a number from 1 to 65535)"},
        {"postgresql:///news?port=five", R"(the port "five" is not a number from 1 to 65535)"},
        {"postgresql://h1/news?sslmode=require&sslmode=disable", R"("sslmode" is given twice)"},
        // The driver would turn the ";" into a space, and a control character cut the options short.
        {"postgresql://h1/news?application_name=a;b", R"("application_name" may not hold ";")"},
        {"postgresql://ops:a%00b@h1/news", R"("password" holds a control character)"},
        {"postgresql://h1/news?application_name=%zz",
         R"("application_name" holds a "%" without two hex digits)"},
        {"postgresql://[::1/news", R"(an IPv6 address lacks its "]")"},
        {"postgresql://h1/news?sslmode", R"(a parameter lacks its "=")"},
        {"postgresql://h1?sslmode=require", "the address names no database"},
        {"mysql://db/news", "not a postgresql:// address"},
    };
    for (const auto& [setting, message] : refused) {
        try {
            DatabaseAddress::fromSetting(setting, "");
            ADD_FAILURE() << setting << " accepted";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.what(), "database: " + std::string(message)) << setting;
        }
    }
}

// libpq tries the hosts in turn: a dead socket folder first, then the server's, in either form.
TEST_P(StoreTest, AnAddressOfSeveralHostsOpensTheOneThatAnswers) {
    if (!postgres)
        GTEST_SKIP() << "SQLite has no host";
    const DatabaseAddress live = DatabaseAddress::fromSetting(setting, "");
    const std::string socket = live.hosts.at(0);
    const std::string port = std::to_string(live.ports.at(0));
    const std::string dead = folder.path().toStdString() + "/no-server";
    const auto encoded = [](std::string path) {
        for (std::size_t slash = 0; (slash = path.find('/', slash)) != std::string::npos;)
            path.replace(slash, 1, "%2F");
        return path;
    };
    const std::string forms[] = {"postgresql:///" + live.database + "?host=" + dead + "," + socket +
                                     "&port=" + port + "&user=brisma",
                                 "postgresql://brisma@" + encoded(dead) + ":" + port + "," + encoded(socket) +
                                     ":" + port + "/" + live.database};
    int id = 0;
    for (const std::string& form : forms) {
        setting = form;
        reopen();
        ReportTable reports(*database);
        report(reports, "/log/click?id=" + std::to_string(++id), kDay);
        EXPECT_NE(exported(reports).find("\"id\":\"" + std::to_string(id) + "\""), std::string::npos) << form;
    }
}

// The parameters reach libpq and the server: a name with a space and a quote reads back whole, and
// a primary refuses a session that must be read-only.
TEST_P(StoreTest, ConnectionParametersReachTheServer) {
    if (!postgres)
        GTEST_SKIP() << "SQLite has no connection parameters";
    Connection named(DatabaseAddress::fromSetting(setting + "&application_name=brisma%20o%27neil", ""));
    QSqlQuery name = named.select(u"SELECT current_setting('application_name')"_qs);
    Connection::run(name);
    ASSERT_TRUE(name.next());
    EXPECT_EQ(name.value(0).toString(), u"brisma o'neil"_qs);

    EXPECT_NO_THROW(
        Connection(DatabaseAddress::fromSetting(setting + "&target_session_attrs=read-write", "")));
    EXPECT_THROW(Connection(DatabaseAddress::fromSetting(setting + "&target_session_attrs=read-only", "")),
                 StoreError);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Bool(), engineName);

} // namespace
} // namespace brisma::server::test
