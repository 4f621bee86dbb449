#include "common/components/crew/crewprofession.h"

#include "common/data/datastream.h"
#include "common/util/localization.h"

#include <ostream>
#include <stdexcept>

namespace
{

struct Properties
{
    const char* singular;
    const char* plural;
    const char* countedSingular;
    const char* countedPlural;
    const char* label;
    const char* description;
    int price;
    int salary;
    const char* icon;
    float r, g, b;
};

const Properties properties[CrewProfession::Number] = {
    {"Crewman", "Crewmen", "1 Crewman", "${i} Crewmen", "Crewmen/* as in an undefined amount of Crewmen*/",
     "These default crew members can be assigned to nearly any position.", 80, 50,
     "data/textures/icons/crew-member.png", 0.4f, 0.4f, 0.4f},
    {"Engineer", "Engineers", "1 Engineer", "${i} Engineers", "Engineers/* as in an undefined amount of Engineers*/",
     "Engineers maintain and run all technical blocks on your ship.", 150, 100, "data/textures/icons/wrench.png",
     0.0f, 0.7f, 0.7f},
    {"Gunner", "Gunners", "1 Gunner", "${i} Gunners", "Gunners/* as in an undefined amount of Gunners*/",
     "Gunners operate armed turrets.", 300, 200, "data/textures/icons/gunner.png", 0.5f, 0.0f, 0.0f},
    {"Miner", "Miners", "1 Miner", "${i} Miners", "Miners/* as in an undefined amount of Miners*/",
     "Miners operate mining turrets.", 300, 200, "data/textures/icons/drill.png", 0.0f, 0.5f, 0.0f},
    {"Mechanic", "Mechanics", "1 Mechanic", "${i} Mechanics", "Mechanics/* as in an undefined amount of Mechanics*/",
     "Mechanics repair your ship but cannot rebuild destroyed blocks.", 150, 100, "data/textures/icons/repair.png",
     1.0f, 0.4f, 0.1f},
    {"Pilot", "Pilots", "1 Pilot", "${i} Pilots", "Pilots/* as in an undefined amount of Pilots*/",
     "Pilots will fly fighters.", 500, 300, "data/textures/icons/helmet.png", 1.0f, 0.84f, 0.0f},
    {"Security", "Security", "1 Security", "${i} Security", "Security/* as in an undefined amount of Security*/",
     "Security will defend your ships against enemy boarders.", 500, 300, "data/textures/icons/security.png", 0.0f,
     0.0f, 1.0f},
    {"Boarder", "Boarders", "1 Boarder", "${i} Boarders", "Boarders/* as in an undefined amount of Boarders*/",
     "Boarders can be flown to other ships to infiltrate and take over those ships.", 2000, 1500,
     "data/textures/icons/bolter-gun.png", 0.3f, 0.0f, 0.0f},
    {"Sergeant", "Sergeants", "1 Sergeant", "${i} Sergeants", "Sergeants/* as in an undefined amount of Sergeants*/",
     "Sergeants organize your crew. You need 1 sergeant for every 10 employed crew members.", 750, 400,
     "data/textures/icons/rank1.png", 0.4f, 0.4f, 0.4f},
    {"Lieutenant", "Lieutenants", "1 Lieutenant", "${i} Lieutenants",
     "Lieutenants/* as in an undefined amount of Lieutenants*/",
     "Oversees sergeants. You need 1 lieutenant for every 4 sergeants.", 2000, 1500, "data/textures/icons/rank2.png",
     0.55f, 0.55f, 0.55f},
    {"Commander", "Commanders", "1 Commander", "${i} Commanders", "Commanders/* as in an undefined amount of Commanders*/",
     "Oversees lieutenants. You need 1 commander for every 3 lieutenants.", 5000, 2500, "data/textures/icons/rank3.png",
     0.7f, 0.7f, 0.7f},
    {"General", "Generals", "1 General", "${i} Generals", "Generals/* as in an undefined amount of Generals*/",
     "The highest ranked officer. You need 1 general for every 3 commanders.", 10000, 5000,
     "data/textures/icons/general.png", 0.8f, 0.8f, 0.8f},
    {"Captain", "Captains", "1 Captain", "${i} Captains", "Captains/* as in an undefined amount of Captains*/",
     "Not mandatory, but allows ships to be commanded when you're not flying them.", 15000, 15000,
     "data/textures/icons/captain.png", 1.0f, 1.0f, 1.0f},
};

const Properties& of(const CrewProfession& profession)
{
    if (!CrewProfession::isValid(profession.type))
        throw std::runtime_error("unknown profession type: " + std::to_string(profession.type));
    return properties[profession.type];
}

} // namespace

const std::vector<CrewProfession>& CrewProfession::getAll()
{
    static const std::vector<CrewProfession> all = [] {
        std::vector<CrewProfession> result;
        for (int32_t type = 0; type < Number; ++type)
            result.emplace_back(type);
        return result;
    }();
    return all;
}

std::string CrewProfession::getName(int count, bool withCount) const
{
    const Properties& p = of(*this);
    return withCount ? plural_t(p.countedSingular, p.countedPlural, count) : plural_t(p.singular, p.plural, count);
}

std::string CrewProfession::getPluralLabel() const
{
    return ut::Localization::translate(of(*this).label);
}

std::string CrewProfession::getDescription() const
{
    return ut::Localization::translate(of(*this).description);
}

int CrewProfession::getPrice() const
{
    return of(*this).price;
}

int CrewProfession::getSalary() const
{
    return of(*this).salary;
}

std::string CrewProfession::getIcon() const
{
    return of(*this).icon;
}

Color CrewProfession::getColor() const
{
    const Properties& p = of(*this);
    return Color(p.r, p.g, p.b);
}

std::ostream& operator<<(std::ostream& out, const CrewProfession& profession)
{
    return out << profession.getPluralLabel();
}

IOutDataStream& operator<<(IOutDataStream& out, const CrewProfession& profession)
{
    return out << uint32_t(profession.type);
}

IInDataStream& operator>>(IInDataStream& in, CrewProfession& profession)
{
    uint32_t type = 0;
    in >> type;
    profession.type = int32_t(type);
    return in;
}
