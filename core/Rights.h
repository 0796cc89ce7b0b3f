#pragma once

#include <QString>

#include <array>
#include <optional>

// Users' rights: twelve sections of the program, each with nineteen yes/no flags.
namespace vireo {

enum class Flag {
    Rvw,
    RSav,
    REDT,
    Rdlt,
    RRPt,
    rA,
    RB,
    RC,
    RD,
    RE,
    RF,
    Rg,
    Rh,
    RI,
    RJ,
    RK,
    RL,
    RM,
    RN
};
constexpr int SectionCount = 12;
constexpr int FlagCount = 19;

// Column name of a flag in UsrRight.
QString flagColumn(Flag flag);

struct Right
{
    int section; // 1 to 12
    Flag flag;
};

class SectionRights
{
public:
    bool has(int section, Flag flag) const;
    bool has(Right right) const { return has(right.section, right.flag); }
    void set(int section, Flag flag, bool value);
    void clear() { m_flags = {}; }
    bool operator==(const SectionRights &) const = default;

private:
    std::array<std::array<bool, FlagCount>, SectionCount> m_flags {};
};

// The refusals a command shows when its right is not set.
enum class Refusal { NotGranted, NotGrantedToSection, Restriction };
QString refusalTitle(Refusal refusal);
QString refusalText(Refusal refusal);

// The logged-in user, set by a successful login and kept until the next one.
struct CurrentUser
{
    qint64 id = -1;
    QString name;
    SectionRights rights;
};
CurrentUser &currentUser();

// The one right check every command calls before it acts: true when the current user has
// the right; otherwise the refusal is shown and false returned.
bool checkRight(Right right, Refusal refusal = Refusal::NotGranted);

} // namespace vireo
