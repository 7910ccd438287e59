/*
 * Brings the application up in a fixed order, with databases and queued answers in place before
 * the windows are created, and takes it down in reverse.
 */
#include "AppFixture.h"

#include "app/Shell.h"
#include "signin/Unit2.h"

AppFixture::AppFixture() : AppFixture(Options{})
{
}

AppFixture::AppFixture(Options options)
{
    m_dir.createDatabases(options.demo);
    if (options.prepare)
        options.prepare();
    for (Dialogs::Button answer : options.startUpAnswers)
        m_script.pushButton(answer);
    m_installed = std::make_unique<DialogScriptInstaller>(&m_script);
    m_started = Shell::createWindows();
    if (m_started && options.showLogin)
        Form2->show();
}

AppFixture::~AppFixture()
{
    Shell::destroyWindows();
    // Released after the windows, so a prompt raised during their destruction still reaches
    // m_script.
    m_installed.reset();
}

void AppFixture::logInAs(const QString &name, qint64 key)
{
    Form2->ComboBox1->clear();
    Form2->ComboBox1->addItem(name, key);
    Form2->ComboBox1->setCurrentIndex(0);
}
