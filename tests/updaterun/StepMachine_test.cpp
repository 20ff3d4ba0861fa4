/*
 * Drives the update form through its steps with hooks in place of the real work, and checks the
 * order of the steps, the log, the dialogs, the reports and the calls of the server program. A
 * step is posted as a message with an optional failure code, and its routine or hook posts the
 * next one. The normal path is LoadList, ReadList, then Start, Download, Package, Databases and
 * Done for each update, then Finish; a failure goes through Error to Finish. What a run leaves
 * behind gathers in the fixture, so tests that make several forms clear it between them.
 */
#include "RunFixture.h"

#include "updaterun/core/FailureMessages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <map>
#include <string>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;
using updaterun::TUpdateForm;
using updaterun::TUpdateRow;

namespace {

// One id fills both RecID and fID, so rows made with different ids differ in both.
TUpdateRow Update(int id, const std::string& version) {
    TUpdateRow row;
    row.RecID = id;
    row.fID = id;
    row.fSubID = 1;
    row.fName = "Module";
    row.fVersion = version;
    return row;
}

} // namespace

// No hook supplies a row, so the read step goes to the error step with NoUpdatesNeeded. That code
// travels the error path but is not treated as a failure: there is an information dialog, and
// neither a report nor a remote log line.
TEST_F(RunFixture, WithoutUpdatesTheRunShowsOnlyTheInformation) {
    InstallServer();
    bool reported = false;
    std::vector<std::string> remote;
    TRunSteps steps;
    steps.SendErrorReport = [&](TRunHost&, Failure, const std::string&) { reported = true; };
    steps.SendRemoteLog = [&](TRunHost&, const std::string& text) { remote.push_back(text); };
    {
        // The form is destroyed before the checks after this block, so they also cover whatever it
        // does while closing.
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_EQ(Steps(),
                  (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Error, Step::Finish}));
        EXPECT_EQ(CodeOfStep(Step::Error), Failure::NoUpdatesNeeded);
    }
    EXPECT_FALSE(reported);
    EXPECT_TRUE(remote.empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "info");
    EXPECT_EQ(dialogs[0].text, "Продуктите не се нуждаят от актуализиране!");
    // Nothing to install: the server program is left alone.
    QThread::msleep(200);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
}

// Start to Done is repeated once per row, while the stop and start of the server program, the
// closing dialog and the remote log line happen once for the whole run.
TEST_F(RunFixture, TwoUpdatesRunTheirStepsTwiceAndThenTheRunEnds) {
    InstallServer();
    std::vector<std::string> remote;
    std::vector<QString> captions;
    TRunSteps steps;
    // A hook replaces the whole routine of its step, so it must post the next step itself or the
    // chain stops there.
    steps.ReadUpdateList = [](TRunHost& form) {
        form.Run().memUpdate.Open();
        form.Run().memUpdate.Append(Update(1, "1.5.0.0"));
        form.Run().memUpdate.Append(Update(2, "2.0.0.0"));
        form.PostStep(Step::Start);
    };
    // Makes a hook that notes the caption shown while its step runs and then goes on to the given
    // step. The step is captured by value because the hook is called long after this parameter is
    // gone; the list is captured by reference so that the three hooks fill the same one.
    const auto record = [&captions](Step next) {
        return [&captions, next](TRunHost& host) {
            auto& form = dynamic_cast<TUpdateForm&>(host);
            captions.push_back(form.labUpdateInfo->text());
            form.PostStep(next);
        };
    };
    steps.DownloadUpdate = record(Step::Package);
    steps.ProcessPackage = record(Step::Databases);
    steps.UpdateDatabases = record(Step::Done);
    steps.SendRemoteLog = [&](TRunHost&, const std::string& text) { remote.push_back(text); };
    {
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_EQ(Steps(),
                  (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Start, Step::Download,
                                     Step::Package, Step::Databases, Step::Done, Step::Start,
                                     Step::Download, Step::Package, Step::Databases, Step::Done,
                                     Step::Finish}));
        // Done takes the finished row out, so none is left after the second update.
        EXPECT_TRUE(form->Run().memUpdate.Rows.empty());
        EXPECT_FALSE(form->MarqueeRunning());
        EXPECT_TRUE(form->labBottom->isHidden());
        // The line belongs to the passage from one update to the next, so two updates give it
        // once, not twice.
        EXPECT_EQ(form->VisibleLog().filter("Стартиране на следващата актуализация...").size(), 1);
        // Every Step::Start leaves its markers in the log, without showing them.
        int markers = 0;
        // Each comparison adds 0 or 1: two starts with the two markers 701 and 702 make 4.
        for (const std::string& line : form->Run().LogLines)
            markers += line.ends_with("] 701") || line.ends_with("] 702");
        EXPECT_EQ(markers, 4);
        EXPECT_TRUE(form->VisibleLog().filter("701").isEmpty());
        // The end markers, then how the run ended.
        const auto& lines = form->Run().LogLines;
        EXPECT_TRUE(lines.at(lines.size() - 2).ends_with("] 802"));
        EXPECT_TRUE(lines.back().ends_with("] update success")) << lines.back();
    }
    EXPECT_EQ(captions,
              (std::vector<QString>{"Изтегляне на актуализацията", "Обработване на аткуализацията",
                                    "Актуализиране на базите", "Изтегляне на актуализацията",
                                    "Обработване на аткуализацията", "Актуализиране на базите"}));
    // The remote log gets the outcome alone, without the step markers that are in the local log.
    EXPECT_EQ(remote, (std::vector<std::string>{"update success"}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "info");
    EXPECT_EQ(dialogs[0].text, "Актуализирането завърши успешно!");
    // One quit and one start for two updates: the server program stays stopped between them.
    EXPECT_EQ(ServerCalls(2), "quit\nstart min\n");
}

// Step six is Step::Done. It is posted directly here, without the steps that normally come before
// it, to show how the number of remaining rows decides between another update and the end.
TEST_F(RunFixture, StepSixWithOneAndWithTwoRows) {
    InstallServer();
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        // The fixture outlives the forms made in this loop, so what the previous round recorded
        // has to go first.
        dialogs.clear();
        steps_.clear();
        ended = false;
        TRunSteps steps;
        steps.DownloadUpdate = [](TRunHost&) {}; // the chain stops at Step::Download
        auto form = MakeForm(std::move(steps));
        // Anything the form posted while being created is handled now and then dropped from the
        // list, which leaves just the steps that follow from Done.
        Settle();
        steps_.clear();
        form->Run().memUpdate.Open();
        for (int i = 1; i <= rows; ++i)
            form->Run().memUpdate.Append(Update(i, "1." + std::to_string(i)));
        form->PostStep(Step::Done);
        Settle();
        // Done removes exactly one row before it chooses: 1 row becomes 0 and the run finishes, 2
        // rows become 1 and Start follows.
        EXPECT_EQ(form->Run().memUpdate.Rows.size(), static_cast<size_t>(rows - 1));
        if (rows == 1) {
            EXPECT_EQ(Steps(), (std::vector<Step>{Step::Done, Step::Finish}));
            EXPECT_TRUE(ended);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].text, "Актуализирането завърши успешно!");
        } else {
            EXPECT_EQ(Steps(), (std::vector<Step>{Step::Done, Step::Start, Step::Download}));
            EXPECT_FALSE(ended);
            EXPECT_TRUE(dialogs.empty());
            EXPECT_TRUE(form->MarqueeRunning());
            // The row left is the second one, so it is the first row that Done removes.
            EXPECT_EQ(form->Run().memUpdate.Rows[0].fVersion, "1.2");
            EXPECT_TRUE(
                form->VisibleLog()[0].endsWith("] Стартиране на следващата актуализация..."));
        }
    }
}

// The error step builds its text from up to three parts: the message of the code, LastError on a
// new line, and the support contacts. The cases cover which parts appear, in which dialog, and
// whether a report is sent.
TEST_F(RunFixture, ErrorStepTextsAndReports) {
    const std::string support =
        "\r\nМоля обърнете се към екипа за поддръжка на програмата!\r\n"
        "интернет адрес: www.veltarin.example\r\ne-mail: support@veltarin.example"
        "\r\nтелефон: \r\nSkype потребител: ";
    // One posted failure and what must come of it. With both texts empty the step shows no dialog
    // and adds no visible line, but may still send a report.
    struct Case {
        Failure code;
        std::string lastError;
        std::string info;  // information dialog, or empty
        std::string error; // error dialog and visible log line, or empty
        // False for ListNotSuitable and NoUpdatesNeeded. The other codes here are reported even
        // when there is no text to show, as with None and an empty LastError.
        bool reported;
    };
    // With BeforeScript and "Грешка: bad line" the dialog has the message, the error on the next
    // line, then the contacts. With NoUpdatesNeeded a LastError gets an error dialog of its own,
    // without the contacts. The value 999 is a code with no message.
    const Case cases[] = {
        {Failure::NoServerPath, "", "", "Не е намерен пътя до сървъра!" + support, true},
        {Failure::BeforeScript, "Грешка: bad line", "",
         "Възникнала е грешка при изпълнение на инициализиращите скриптове!\r\nГрешка: bad line" +
             support,
         true},
        {Failure::ListNotSuitable, "", "",
         "Актуализацията не е подходяща за вашата конфигурация на продуктите!" + support, false},
        {Failure::NoUpdatesNeeded, "", "Продуктите не се нуждаят от актуализиране!", "", false},
        {Failure::NoUpdatesNeeded, "Грешка: x", "Продуктите не се нуждаят от актуализиране!",
         "Грешка: x", false},
        {Failure::None, "Грешка: timeout", "", "Грешка: timeout" + support, true},
        {Failure::None, "", "", "", true},
        {static_cast<Failure>(999), "", "", "", true},
        {Failure::ListAddressMissing, "", "", "Липсва конфигурацията за аткуализиране!" + support,
         true},
    };
    InstallServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(Number(c.code));
        dialogs.clear();
        steps_.clear();
        ended = false;
        std::vector<std::pair<Failure, std::string>> reports;
        TRunSteps steps;
        // The checks inside the hook look at the form at the moment of the report: the version
        // table must be closed and the marquee stopped by then, not merely by the end of the run.
        steps.SendErrorReport = [&](TRunHost& form, Failure code, const std::string& lastError) {
            reports.push_back({code, lastError});
            EXPECT_FALSE(form.Run().memVers.IsOpen());
            EXPECT_FALSE(dynamic_cast<TUpdateForm&>(form).MarqueeRunning());
        };
        auto form = MakeForm(std::move(steps));
        Settle();
        steps_.clear();
        // Counted after the form has settled, so that lines logged during creation are not taken
        // for lines of the error step.
        const size_t visibleBefore = form->VisibleLog().size();
        // Set before the step is posted, because the error step reads it from the run; the message
        // itself carries just the code.
        form->Run().LastError = c.lastError;
        form->PostStep(Step::Error, c.code);
        Settle();
        EXPECT_EQ(Steps(), (std::vector<Step>{Step::Error, Step::Finish}));
        EXPECT_TRUE(ended);
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported && !reports.empty()) {
            EXPECT_EQ(reports[0], std::make_pair(c.code, c.lastError));
        }
        // When both dialogs are due, the information comes before the error.
        std::vector<Dialog> expected;
        if (!c.info.empty()) expected.push_back({"info", QString::fromStdString(c.info), 0});
        // The dialog text has plain line feeds, while the same text in LogLines keeps its carriage
        // returns.
        if (!c.error.empty())
            expected.push_back({"error", QString::fromStdString(c.error).replace("\r\n", "\n"), 0});
        ASSERT_EQ(dialogs.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(dialogs[i].kind, expected[i].kind);
            EXPECT_EQ(dialogs[i].text, expected[i].text);
        }
        // The last line says how the run ended, with the code.
        EXPECT_TRUE(form->Run().LogLines.back().ends_with(
            "] " + (c.code == Failure::NoUpdatesNeeded
                        ? std::string("nothing to do err:109")
                        : "update failed err:" + std::to_string(Number(c.code)))))
            << form->Run().LogLines.back();
        // From the end of the log, the last line is the outcome, the two before it are the end
        // markers, and the fourth is the error text. A case without an error text must leave the
        // visible log at its earlier length.
        if (c.error.empty()) {
            EXPECT_EQ(form->VisibleLog().size(), visibleBefore);
        } else {
            // The text is logged once, visibly, just before the end markers
            // and the outcome.
            EXPECT_TRUE(
                form->Run().LogLines.at(form->Run().LogLines.size() - 4).ends_with("] " + c.error));
            EXPECT_TRUE(form->richInfo->toPlainText().contains(
                "] " + QString::fromStdString(c.error).replace("\r\n", "\n") + "\n"));
        }
    }
}

// A number that belongs to no step adds one visible line and changes nothing else: no dialog, no
// new caption, no end of the run.
TEST_F(RunFixture, UnknownStepsOnlyLog) {
    InstallServer();
    auto form = MakeForm();
    Settle();
    steps_.clear();
    form->labUpdateInfo->setText("unchanged");
    // The numbers 5 and 10 are the gap among the step numbers and the first one past Finish. The
    // last value, 261, shows that the low byte alone names the step: 261 & 0xFF is 5.
    for (int lParam : {5, 10, 200, 255, 256 + 5}) {
        SCOPED_TRACE(lParam);
        const size_t lines = form->Run().LogLines.size();
        // A real failure code goes along to show that an unknown step ignores it.
        form->PostStep(static_cast<Step>(lParam), Failure::ServerConfigMissing);
        Settle();
        const int step = lParam & 0xFF;
        EXPECT_EQ(Number(Steps().back()), step);
        ASSERT_EQ(form->Run().LogLines.size(), lines + 1);
        // The visible log has its newest line first, whereas LogLines has its newest last.
        EXPECT_TRUE(
            form->VisibleLog()[0].endsWith("] Грешна команда " + QString::number(step) + " !"));
    }
    EXPECT_EQ(Steps(), (std::vector<Step>{static_cast<Step>(5), static_cast<Step>(10),
                                          static_cast<Step>(200), static_cast<Step>(255),
                                          static_cast<Step>(5)}));
    EXPECT_EQ(form->labUpdateInfo->text(), "unchanged");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(dialogs.empty());
}

// The text of every failure code that has one, and codes without one.
TEST(FailureMessage, EveryCodeAndItsText) {
    using updaterun::FailureBase;
    using updaterun::FailureMessage;
    using updaterun::StageFailure;
    // Several codes share one text, so a user sees the same message while the number in the log
    // and the report still tells them apart. NoUpdatesNeeded is empty here because its text is
    // shown by the information dialog instead. StageFailure makes the codes that have no name of
    // their own.
    const std::pair<Failure, const char*> cases[] = {
        {Failure::NoServerPath, "Не е намерен пътя до сървъра!"},
        {Failure::ServerMissing, "Не е намерен сървъра!"},
        {Failure::ServerConfigMissing, "Не е намерена конфигурацията на сървъра!"},
        {Failure::SystemDatabaseMissing, "Системната база липсва!"},
        {Failure::SystemDatabaseNotFound, "Системната база не може да бъде намерена!"},
        {Failure::InventoryConfig, "Грешка при конфигуриране на системната база!"},
        {Failure::InventoryDatabaseNotFound, "Системната база не може да бъде намерена!"},
        {Failure::InventoryConnect, "Възникнала е грешка при свързване със системната база!"},
        {Failure::InventoryQuery, "Възникнала е грешка при извличане на актуалните фирми!"},
        {Failure::ListNotSuitable,
         "Актуализацията не е подходяща за вашата конфигурация на продуктите!"},
        {Failure::ListAccess, "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
        {Failure::ListVendorMissing, "Липсва системна информация от актуализиращата конфигурация!"},
        {Failure::ListNameMissing, "Липсва системна информация от актуализиращата конфигурация!"},
        {Failure::ListEmailMissing, "Липсва системна информация от актуализиращата конфигурация!"},
        {Failure::ListKeyMissing, "Липсва системна информация от актуализиращата конфигурация!"},
        {Failure::ListFormatRejected, "Нуждаете се от нова версия на актуализиращия модул!"},
        {Failure::ListProductRejected, "Нуждаете се от нова версия на актуализиращия модул!"},
        {Failure::ListProductInvalid,
         "Възникнала е грешка при обработването на актуализиращата конфигурация!"},
        {Failure::NoUpdatesNeeded, ""},
        {Failure::NoPackageAddress, "Липсва адрес за сваляне на актуализацията!"},
        {Failure::PackageOpen, "Възникнала е грешка при отваряне на актуализацията!"},
        {Failure::PackageExtract,
         "Възникнала е грешка при извличане на актуализационните файлове!"},
        {StageFailure(FailureBase::Package, 3),
         "Възникнала е грешка при извличане на актуализационните файлове!"},
        {StageFailure(FailureBase::Package, 4),
         "Възникнала е грешка при извличане на актуализационните файлове!"},
        {Failure::PackageFiles, "Възникнала е грешка при актуализиране на файлове!"},
        {Failure::PackageItemPath, "Възникнала е грешка при актуализиране на файлове!"},
        {Failure::DatabaseUpgrade, "Възникнала е грешка при актуализиране на базата!"},
        {Failure::DatabaseNotFound, "Базта за актуализиране не е намерена!"},
        {Failure::DatabaseConnect, "Възникнала е грешка при свързване с базата!"},
        {Failure::BeforeScript,
         "Възникнала е грешка при изпълнение на инициализиращите скриптове!"},
        {StageFailure(FailureBase::Databases, 5),
         "Възникнала е грешка при актуализиране на базата!"},
        {Failure::MetadataScript, "Възникнала е грешка при актуализиране на базата!"},
        {Failure::AfterScript, "Възникнала е грешка при изпълнение на финализиращите скриптове!"},
        {Failure::BackupFailed, "Архивирането на базата преди актуализирането не беше успешно!"},
        {Failure::UpdateFileLoad, "Възникнала е грешка при зареждане на актуализиращия файл!"},
        {StageFailure(FailureBase::LoadList, 2),
         "Възникнала е грешка при зареждане на актуализиращия файл!"},
        {StageFailure(FailureBase::LoadList, 3),
         "Възникнала е грешка при зареждане на актуализиращия файл!"},
        {Failure::ListLoad, "Възникнала е грешка при зареждане на информацията за актуализиране!"},
        {Failure::ListAddressMissing, "Липсва конфигурацията за аткуализиране!"},
        {StageFailure(FailureBase::LoadList, 6),
         "Възникнала е грешка при зареждане на информацията за актуализиране!"},
        {Failure::ListFileAccess,
         "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
        {Failure::None, ""},
        {StageFailure(FailureBase::None, 4), ""},
        {StageFailure(FailureBase::Databases, 8), ""},
        {StageFailure(FailureBase::LoadList, 18), ""},
    };
    for (auto [code, message] : cases)
        EXPECT_EQ(FailureMessage(code), message) << Number(code);
}

// The numbers the codes carry in the step message, the log and the reports.
TEST(RunCodes, NumbersAreFixed) {
    // The numbers do not follow the order of running: LoadList (1) comes before ReadList (0), and
    // Databases (8) before Done (6). Number 5 is not in use.
    const std::pair<Step, int> steps[] = {
        {Step::ReadList, 0}, {Step::LoadList, 1},  {Step::Start, 2},
        {Step::Download, 3}, {Step::Package, 4},   {Step::Done, 6},
        {Step::Error, 7},    {Step::Databases, 8}, {Step::Finish, 9},
    };
    for (auto [step, number] : steps)
        EXPECT_EQ(Number(step), number);
    // Changing one of these would alter the meaning of numbers in logs and reports, so a new code
    // needs a free number instead of shifting the others.
    const std::pair<Failure, int> failures[] = {
        {Failure::NoServerPath, 1},
        {Failure::ServerMissing, 2},
        {Failure::ServerConfigMissing, 3},
        {Failure::SystemDatabaseMissing, 6},
        {Failure::SystemDatabaseNotFound, 7},
        {Failure::InventoryConfig, 10},
        {Failure::InventoryDatabaseNotFound, 11},
        {Failure::InventoryConnect, 12},
        {Failure::InventoryQuery, 13},
        {Failure::ListNotSuitable, 14},
        {Failure::ListAccess, 101},
        {Failure::ListKeyMissing, 105},
        {Failure::ListFormatRejected, 106},
        {Failure::ListProductInvalid, 108},
        {Failure::NoUpdatesNeeded, 109},
        {Failure::NoPackageAddress, 201},
        {Failure::PackageOpen, 301},
        {Failure::PackageItemPath, 306},
        {Failure::DatabaseUpgrade, 401},
        {Failure::BeforeScript, 404},
        {Failure::MetadataScript, 406},
        {Failure::AfterScript, 407},
        {Failure::BackupFailed, 420},
        {Failure::UpdateFileLoad, 601},
        {Failure::ListAddressMissing, 605},
        {Failure::ListFileAccess, 607},
    };
    for (auto [failure, number] : failures)
        EXPECT_EQ(Number(failure), number);
}

// A come-to-the-front request handled while the window is being created shows
// it before the run is ready; the run still starts once creation ends.
TEST_F(RunFixture, WindowShownDuringCreationStillStartsTheRun) {
    InstallServer();
    TRunSteps steps;
    // This hook is called while the window is still being created, so show() here takes the place
    // of the outside request. Returning None lets the creation go on.
    steps.OpenInventory = [](TRunHost& host) {
        dynamic_cast<TUpdateForm&>(host).show();
        return Failure::None;
    };
    auto form = MakeForm(std::move(steps));
    RunToEnd(*form);
    // LoadList appears once, so the early show neither loses the start of the run nor doubles it.
    EXPECT_EQ(Steps(),
              (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Error, Step::Finish}));
}

// Nothing leaves a step: an exception of a hook becomes the error step with the
// step's code, its text in LastError; the run ends and the server program is
// started again.
TEST_F(RunFixture, AnExceptionOfAStepBecomesTheErrorStep) {
    // A run with its own hooks. The steps are the full expected path, and the code is the one the
    // error step must carry.
    struct Case {
        const char* name;
        std::function<void(TRunSteps&)> install;
        std::vector<Step> steps;
        Failure code;
    };
    // Used for two different steps, so the code in the error step has to come from the step that
    // was running and not from the exception.
    const auto throwing = [](TRunHost& host) {
        host.PostStep(Step::Databases); // taken back: only the error step follows
        throw std::runtime_error("broken package");
    };
    const Case cases[] = {
        {"LoadList",
         [&](TRunSteps& s) { s.LoadUpdateList = throwing; },
         {Step::LoadList, Step::Error, Step::Finish},
         StageFailure(updaterun::FailureBase::LoadList, 0)},
        {"Package",
         [&](TRunSteps& s) {
             // A row and a posted Start are needed to get as far as the package step; without them
             // the run would end as having nothing to install.
             s.ReadUpdateList = [](TRunHost& host) {
                 host.Run().memUpdate.Append(Update(1, "2.0"));
                 host.PostStep(Step::Start);
             };
             s.ProcessPackage = throwing;
         },
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package, Step::Error,
          Step::Finish},
         StageFailure(updaterun::FailureBase::Package, 0)},
        {"error report",
         [&](TRunSteps& s) {
             // Ends the load step with an ordinary failure, so the exception of this case comes
             // from inside the error step itself.
             s.LoadUpdateList = [](TRunHost& host) {
                 host.PostStep(Step::Error, Failure::ListAddressMissing);
             };
             // A failing report must not post the error step again, or the run would circle
             // between the two. The expected path therefore has a single Error, which keeps its
             // first code, and goes on to Finish.
             s.SendErrorReport = [](TRunHost&, Failure, const std::string&) {
                 throw std::runtime_error("no network");
             };
         },
         {Step::LoadList, Step::Error, Step::Finish},
         Failure::ListAddressMissing},
    };
    InstallServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps_.clear();
        ended = false;
        TRunSteps steps;
        // The hooks have to be in place before the steps are moved into the form.
        c.install(steps);
        {
            auto form = MakeForm(std::move(steps));
            RunToEnd(*form);
            EXPECT_EQ(Steps(), c.steps);
            EXPECT_EQ(CodeOfStep(Step::Error), c.code);
            // Holds for the third case too: the exception of the report reaches LastError although
            // the step itself was started without a text.
            EXPECT_TRUE(form->Run().LastError.starts_with("Грешка: "));
        }
    }
    // Only the run that came to its package step stopped the server program.
    EXPECT_EQ(ServerCalls(2), "quit\nstart min\n");
}

// A step's routine runs to its end before the next step starts, even when it
// pumps messages after posting it: a database step that fails posts the error
// step, writes its log lines (each pumps) and only then rolls back and
// disconnects; the error step (dialog, report, restart of the server program)
// must come after that, and a pump inside a dialog must not start the finish
// step either.
TEST_F(RunFixture, AStepPostedDuringARoutineWaitsUntilTheRoutineReturns) {
    InstallServer();
    // Hooks and step starts write to this one list, so their order relative to each other can be
    // compared.
    std::vector<std::string> events;
    TRunSteps steps;
    steps.ReadUpdateList = [](TRunHost& host) {
        host.Run().memUpdate.Append(Update(1, "2.0"));
        host.PostStep(Step::Start);
    };
    // The event is recorded after both the log line and the explicit pump. If either of them let
    // the posted error step in, "Error" would stand before it in the list.
    steps.UpdateDatabases = [&events](TRunHost& host) {
        host.PostStep(Step::Error, updaterun::StageFailure(updaterun::FailureBase::Databases, 5));
        host.AddLog("412:5", false);
        host.ProcessMessages();
        events.push_back("rollback and disconnect");
    };
    // Pumps inside the error step, where a Finish posted too early could slip in ahead of the
    // report.
    steps.SendErrorReport = [&events](TRunHost& host, Failure, const std::string&) {
        host.ProcessMessages();
        events.push_back("report");
    };
    // Stands in for the error dialog, whose own event loop would also handle waiting messages
    // while it is open.
    steps.ShowErrorMessage = [&events](const std::string&, int) {
        QCoreApplication::processEvents();
        events.push_back("dialog");
    };
    auto form = MakeForm(std::move(steps));
    const std::map<Step, std::string> names = {
        {Step::ReadList, "ReadList"}, {Step::LoadList, "LoadList"},   {Step::Start, "Start"},
        {Step::Download, "Download"}, {Step::Package, "Package"},     {Step::Done, "Done"},
        {Step::Error, "Error"},       {Step::Databases, "Databases"}, {Step::Finish, "Finish"}};
    // The steps are noted as they start, before their hooks add anything. Connecting after
    // MakeForm is early enough, since LoadList is still caught.
    QObject::connect(form.get(), &TUpdateForm::StepStarted,
                     [&events, &names](Step step, Failure) { events.push_back(names.at(step)); });
    RunToEnd(*form);
    // The two places that matter are the rollback before Error, and both report and dialog before
    // Finish.
    EXPECT_EQ(events, (std::vector<std::string>{"LoadList", "ReadList", "Start", "Download",
                                                "Package", "Databases", "rollback and disconnect",
                                                "Error", "report", "dialog", "Finish"}));
}
