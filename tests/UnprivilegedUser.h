#pragma once

// Lets a test meet file permissions as an ordinary user would. The superuser writes regardless
// of them, so a test run as root becomes the user nobody for the scope's life and root again
// afterwards (the saved user ID stays 0, which allows the way back). Any other user is left
// as it is: permissions already bind it.
#include <QByteArray>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <vector>

namespace testing {

class UnprivilegedUser
{
public:
    UnprivilegedUser()
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            m_failure = "there is no user nobody to become";
            return;
        }
        m_groups.resize(size_t(getgroups(0, nullptr)));
        getgroups(int(m_groups.size()), m_groups.data());
        if (setgroups(0, nullptr) != 0 || setresgid(nobody->pw_gid, nobody->pw_gid, 0) != 0 ||
            setresuid(nobody->pw_uid, nobody->pw_uid, 0) != 0) {
            becomeRootAgain();
            m_failure = "this root may not change its user ID";
            return;
        }
        m_dropped = true;
    }
    ~UnprivilegedUser()
    {
        if (m_dropped)
            becomeRootAgain();
    }
    UnprivilegedUser(const UnprivilegedUser &) = delete;
    UnprivilegedUser &operator=(const UnprivilegedUser &) = delete;

    // Empty when permissions bind the process now; else why they cannot be made to.
    QByteArray failure() const { return m_failure; }

private:
    void becomeRootAgain()
    {
        setresuid(0, 0, 0);
        setresgid(0, 0, 0);
        setgroups(m_groups.size(), m_groups.data());
        // A change of user clears the flag; the leak checker needs it to inspect the process.
        prctl(PR_SET_DUMPABLE, 1);
    }

    std::vector<gid_t> m_groups;
    QByteArray m_failure;
    bool m_dropped = false;
};

} // namespace testing
