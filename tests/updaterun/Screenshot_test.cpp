// Pictures of the window and of an error dialog for people to look at; taken
// only when RENOVAL_SCREENSHOT_DIR names a folder (scripts/screenshot runs
// this under a virtual X server).
#include "RunFixture.h"

#include "support/dialogs/MessageForm.h"

#include <QLabel>
#include <QPixmap>

TEST_F(RunFixture, Screenshot) {
    const char* out = std::getenv("RENOVAL_SCREENSHOT_DIR");
    if (!out || !*out) GTEST_SKIP() << "RENOVAL_SCREENSHOT_DIR is not set";
    std::filesystem::create_directories(out);
    InstallServer();
    updaterun::TRunSteps steps;
    // The step posts no successor, which holds the window in the middle of a run for the picture.
    steps.DownloadUpdate = [](updaterun::TRunHost&) {}; // stays in Step::Download
    steps.ReadUpdateList = [](updaterun::TRunHost& form) {
        form.AddLog("Актуализиране VX Търговия към версия: 2.4.0.0", true);
        form.Run().memUpdate.Open();
        // One row, even a default one, gives the run an update to go through.
        form.Run().memUpdate.Append({});
        form.PostStep(updaterun::Step::Start);
    };
    auto form = MakeForm(std::move(steps));
    form->show();
    // RunToEnd would wait in vain, as this run does not end; Settle handles pending events and
    // returns.
    Settle();
    // The total has to come before the position; together they leave the bar at 40 of 100.
    form->ReportExtractProgress(true, 100);
    form->ReportExtractProgress(false, 40);
    Settle();
    EXPECT_TRUE(form->grab().save(QString(out) + "/renoval-window.png"));

    support::MsgOptions().UnattendedTimeout = 0;
    auto dialog = support::CreateMessageDialog(
        "Не е намерен сървъра!\nМоля обърнете се към екипа за поддръжка на програмата!\n"
        "интернет адрес: www.veltarin.example\ne-mail: support@veltarin.example",
        support::mtError, support::Buttons({support::mbOK}), 15, 10, 0, support::mbOK);
    // show() returns at once, where exec() would block until someone answered the dialog.
    dialog->show();
    Settle();
    EXPECT_TRUE(dialog->grab().save(QString(out) + "/renoval-error-dialog.png"));
    auto info =
        support::CreateMessageDialog("Актуализирането завърши успешно!", support::mtInformation,
                                     support::Buttons({support::mbOK}), 0, 10, 0, support::mbOK);
    info->show();
    Settle();
    // grab() renders the widget itself and not the screen, so the error dialog, still open, cannot
    // cover this one in the picture.
    EXPECT_TRUE(info->grab().save(QString(out) + "/renoval-information-dialog.png"));
}
