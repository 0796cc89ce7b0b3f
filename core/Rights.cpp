/*
 * Decides whether the logged-in user may run a command and tells them when not. checkRight asks
 * the single CurrentUser held by currentUser() and shows a refusal through Messages. Until a login
 * fills that user no flag is set, so every check is refused.
 */
#include "Rights.h"

#include "Messages.h"

namespace vireo {

using namespace Qt::StringLiterals;

QString flagColumn(Flag flag)
{
    // The order must match enum Flag, whose value is the index: Flag::Rdlt is 3 and gives "Rdlt".
    static const std::array<QString, FlagCount> names {u"Rvw"_s, u"RSav"_s, u"REDT"_s, u"Rdlt"_s,
        u"RRPt"_s, u"rA"_s, u"RB"_s, u"RC"_s, u"RD"_s, u"RE"_s, u"RF"_s, u"Rg"_s, u"Rh"_s, u"RI"_s,
        u"RJ"_s, u"RK"_s, u"RL"_s, u"RM"_s, u"RN"_s};
    return names[size_t(flag)];
}

bool SectionRights::has(int section, Flag flag) const
{
    // Sections count from 1 and the array from 0, so section 12 is at index 11; a section outside
    // the range is never granted.
    if (section < 1 || section > SectionCount)
        return false;
    return m_flags[size_t(section - 1)][size_t(flag)];
}

void SectionRights::set(int section, Flag flag, bool value)
{
    if (section >= 1 && section <= SectionCount)
        m_flags[size_t(section - 1)][size_t(flag)] = value;
}

QString refusalTitle(Refusal refusal)
{
    return refusal == Refusal::Restriction ? u"Rights"_s : u"User Rights"_s;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NotGranted:
        return u"Permission not granted."_s;
    case Refusal::NotGrantedToSection:
        return u"Permission not granted to this section"_s;
    case Refusal::Restriction:
        return u"User rights restriction."_s;
    }
    return {};
}

CurrentUser &currentUser()
{
    static CurrentUser user;
    return user;
}

bool checkRight(Right right, Refusal refusal)
{
    if (currentUser().rights.has(right))
        return true;
    Messages::instance().critical(refusalTitle(refusal), refusalText(refusal));
    return false;
}

} // namespace vireo
