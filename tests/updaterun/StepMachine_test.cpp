#include "RunFixture.h"

#include "updaterun/FailureMessages.h"

#include <QLabel>
#include <QPlainTextEdit>

using updaterun::TRunSteps;
using updaterun::TUpdateForm;
using updaterun::TUpdateRow;

namespace {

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

TEST_F(RunFixture, WithoutUpdatesTheRunShowsOnlyTheInformation) {
    InstallServer();
    bool reported = false;
    std::vector<std::string> remote;
    TRunSteps steps;
    steps.SendErrorReport = [&](TUpdateForm&, int, const std::string&) { reported = true; };
    steps.SendRemoteLog = [&](TUpdateForm&, const std::string& text) { remote.push_back(text); };
    {
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_EQ(Steps(), (std::vector<int>{1, 0, 7, 9}));
        EXPECT_EQ(CodeOfStep(7), 109);
    }
    EXPECT_FALSE(reported);
    EXPECT_TRUE(remote.empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "info");
    EXPECT_EQ(dialogs[0].text, "Продуктите не се нуждаят от актуализиране!");
    EXPECT_EQ(ServerCalls(2), "quit\nstart min\n");
}

TEST_F(RunFixture, TwoUpdatesRunTheirStepsTwiceAndThenTheRunEnds) {
    InstallServer();
    std::vector<std::string> remote;
    std::vector<QString> captions;
    TRunSteps steps;
    steps.ReadUpdateList = [](TUpdateForm& form) {
        form.memUpdate().Open();
        form.memUpdate().Append(Update(1, "1.5.0.0"));
        form.memUpdate().Append(Update(2, "2.0.0.0"));
        form.PostStep(2);
    };
    const auto record = [&captions](int next) {
        return [&captions, next](TUpdateForm& form) {
            captions.push_back(form.labUpdateInfo->text());
            form.PostStep(next);
        };
    };
    steps.DownloadUpdate = record(4);
    steps.ProcessPackage = record(8);
    steps.UpdateDatabases = record(6);
    steps.SendRemoteLog = [&](TUpdateForm&, const std::string& text) { remote.push_back(text); };
    {
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_EQ(Steps(), (std::vector<int>{1, 0, 2, 3, 4, 8, 6, 2, 3, 4, 8, 6, 9}));
        EXPECT_TRUE(form->memUpdate().Rows.empty());
        EXPECT_FALSE(form->MarqueeRunning());
        EXPECT_TRUE(form->labBottom->isHidden());
        EXPECT_EQ(form->VisibleLog().filter("Стартиране на следващата актуализация...").size(), 1);
        // Every step 2 leaves its markers in the log, without showing them.
        int markers = 0;
        for (const std::string& line : form->LogLines())
            markers += line.ends_with("] 701") || line.ends_with("] 702");
        EXPECT_EQ(markers, 4);
        EXPECT_TRUE(form->VisibleLog().filter("701").isEmpty());
        EXPECT_TRUE(form->LogLines().back().ends_with("] 802"));
    }
    EXPECT_EQ(captions,
              (std::vector<QString>{"Изтегляне на актуализацията", "Обработване на аткуализацията",
                                    "Актуализиране на базите", "Изтегляне на актуализацията",
                                    "Обработване на аткуализацията", "Актуализиране на базите"}));
    EXPECT_EQ(remote, (std::vector<std::string>{"update success"}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "info");
    EXPECT_EQ(dialogs[0].text, "Актуализирането завърши успешно!");
    EXPECT_EQ(ServerCalls(2), "quit\nstart min\n");
}

TEST_F(RunFixture, StepSixWithOneAndWithTwoRows) {
    InstallServer();
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        dialogs.clear();
        steps_.clear();
        ended = false;
        TRunSteps steps;
        steps.DownloadUpdate = [](TUpdateForm&) {}; // the chain stops at step 3
        auto form = MakeForm(std::move(steps));
        Settle();
        steps_.clear();
        form->memUpdate().Open();
        for (int i = 1; i <= rows; ++i)
            form->memUpdate().Append(Update(i, "1." + std::to_string(i)));
        form->PostStep(6);
        Settle();
        EXPECT_EQ(form->memUpdate().Rows.size(), static_cast<size_t>(rows - 1));
        if (rows == 1) {
            EXPECT_EQ(Steps(), (std::vector<int>{6, 9}));
            EXPECT_TRUE(ended);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].text, "Актуализирането завърши успешно!");
        } else {
            EXPECT_EQ(Steps(), (std::vector<int>{6, 2, 3}));
            EXPECT_FALSE(ended);
            EXPECT_TRUE(dialogs.empty());
            EXPECT_TRUE(form->MarqueeRunning());
            EXPECT_EQ(form->memUpdate().Rows[0].fVersion, "1.2");
            EXPECT_TRUE(
                form->VisibleLog()[0].endsWith("] Стартиране на следващата актуализация..."));
        }
    }
}

TEST_F(RunFixture, ErrorStepTextsAndReports) {
    const std::string support = "\r\nМоля обърнете се към екипа за поддръжка на програмата!\r\n"
                                "интернет адрес: www.veltarin.example\r\ne-mail: support@veltarin.example"
                                "\r\nтелефон: \r\nSkype потребител: ";
    struct Case {
        int code;
        std::string lastError;
        std::string info;  // information dialog, or empty
        std::string error; // error dialog and visible log line, or empty
        bool reported;
    };
    const Case cases[] = {
        {1, "", "", "Не е намерен пътя до сървъра!" + support, true},
        {404, "Грешка: bad line", "",
         "Възникнала е грешка при изпълнение на инициализиращите скриптове!\r\nГрешка: bad line" +
             support,
         true},
        {14, "", "",
         "Актуализацията не е подходяща за вашата конфигурация на продуктите!" + support, false},
        {109, "", "Продуктите не се нуждаят от актуализиране!", "", false},
        {109, "Грешка: x", "Продуктите не се нуждаят от актуализиране!", "Грешка: x", false},
        {0, "Грешка: timeout", "", "Грешка: timeout" + support, true},
        {0, "", "", "", true},
        {999, "", "", "", true},
        {605, "", "", "Липсва конфигурацията за аткуализиране!" + support, true},
    };
    InstallServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        dialogs.clear();
        steps_.clear();
        ended = false;
        std::vector<std::pair<int, std::string>> reports;
        TRunSteps steps;
        steps.SendErrorReport = [&](TUpdateForm& form, int code, const std::string& lastError) {
            reports.push_back({code, lastError});
            EXPECT_FALSE(form.memVers().IsOpen());
            EXPECT_FALSE(form.MarqueeRunning());
        };
        auto form = MakeForm(std::move(steps));
        Settle();
        steps_.clear();
        const size_t visibleBefore = form->VisibleLog().size();
        form->SetLastError(c.lastError);
        form->PostStep(7, c.code);
        Settle();
        EXPECT_EQ(Steps(), (std::vector<int>{7, 9}));
        EXPECT_TRUE(ended);
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported && !reports.empty()) {
            EXPECT_EQ(reports[0], std::make_pair(c.code, c.lastError));
        }
        std::vector<Dialog> expected;
        if (!c.info.empty()) expected.push_back({"info", QString::fromStdString(c.info), 0});
        if (!c.error.empty())
            expected.push_back({"error", QString::fromStdString(c.error).replace("\r\n", "\n"), 0});
        ASSERT_EQ(dialogs.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(dialogs[i].kind, expected[i].kind);
            EXPECT_EQ(dialogs[i].text, expected[i].text);
        }
        if (c.error.empty()) {
            EXPECT_EQ(form->VisibleLog().size(), visibleBefore);
        } else {
            // The text is logged once, visibly, just before the end markers.
            EXPECT_TRUE(form->LogLines().at(form->LogLines().size() - 3).ends_with("] " + c.error));
            EXPECT_TRUE(form->richInfo->toPlainText().contains(
                "] " + QString::fromStdString(c.error).replace("\r\n", "\n") + "\n"));
        }
    }
}

TEST_F(RunFixture, UnknownStepsOnlyLog) {
    InstallServer();
    auto form = MakeForm();
    Settle();
    steps_.clear();
    form->labUpdateInfo->setText("unchanged");
    for (int lParam : {5, 10, 200, 255, 256 + 5}) {
        SCOPED_TRACE(lParam);
        const size_t lines = form->LogLines().size();
        form->PostStep(lParam, 3);
        Settle();
        const int step = lParam & 0xFF;
        EXPECT_EQ(Steps().back(), step);
        ASSERT_EQ(form->LogLines().size(), lines + 1);
        EXPECT_TRUE(
            form->VisibleLog()[0].endsWith("] Грешна команда " + QString::number(step) + " !"));
    }
    EXPECT_EQ(Steps(), (std::vector<int>{5, 10, 200, 255, 5}));
    EXPECT_EQ(form->labUpdateInfo->text(), "unchanged");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(dialogs.empty());
}

TEST(FailureMessage, CodesAndRanges) {
    using updaterun::FailureMessage;
    const std::pair<int, const char*> cases[] = {
        {1, "Не е намерен пътя до сървъра!"},
        {7, "Системната база не може да бъде намерена!"},
        {11, "Системната база не може да бъде намерена!"},
        {101, "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
        {607, "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
        {103, "Липсва системна информация от актуализиращата конфигурация!"},
        {107, "Нуждаете се от нова версия на актуализиращия модул!"},
        {303, "Възникнала е грешка при извличане на актуализационните файлове!"},
        {306, "Възникнала е грешка при актуализиране на файлове!"},
        {402, "Базта за актуализиране не е намерена!"},
        {406, "Възникнала е грешка при актуализиране на базата!"},
        {602, "Възникнала е грешка при зареждане на актуализиращия файл!"},
        {606, "Възникнала е грешка при зареждане на информацията за актуализиране!"},
        {0, ""},
        {4, ""},
        {109, ""},
        {200, ""},
        {408, ""},
    };
    for (auto [code, message] : cases)
        EXPECT_EQ(FailureMessage(code), message) << code;
}
