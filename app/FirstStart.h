#pragma once

#include "DemoClinic.h"
#include "Workstation.h"
#include "db/ConnectionUrl.h"

#include <functional>
#include <optional>

namespace vireo {

// The program's first start on a workstation whose embedded database does not exist yet:
// the database is created as `vireo-admin init` creates it, with the administrator's
// password asked from the user.
class FirstStart
{
public:
    explicit FirstStart(const LocalFiles &files);

    // The embedded database this workstation opens in Server mode, when it has to be created
    // first; no value when the workstation uses a server or its database is ready.
    std::optional<ConnectionUrl> databaseToCreate() const;
    // Creates the database with the rows a new clinic starts with.
    void createDatabase(const ConnectionUrl &url, const QString &adminPassword) const;

    // Runs the whole first start: asks for the password with `askPassword` (no value: the
    // user cancelled) and creates the database; when `wantsDemo` says so, the demo clinic is
    // written into it. False when the user cancelled.
    bool run(const std::function<std::optional<QString>()> &askPassword,
        const std::function<bool()> &wantsDemo = {});
    // The demo clinic written by run(), with its users' passwords to show once.
    const std::optional<DemoSummary> &demo() const { return m_demo; }

private:
    LocalFiles m_files;
    std::optional<DemoSummary> m_demo;
};

} // namespace vireo
