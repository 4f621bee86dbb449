#include "common/entity/componentdependencies.h"

#include "common/entity/componentholder.h"

#include <initializer_list>

namespace
{

struct Row
{
    int type;
    std::initializer_list<int> further;
};

// Every row; the further requirements beside EntityType (1) and Position (2).
const Row rows[] = {
    {2, {}},          {3, {}},
    {4, {}},          {5, {}},
    {6, {}},          {7, {}},
    {8, {3}},         {9, {}},
    {10, {}},         {11, {}},
    {13, {6}},        {14, {3}},
    {200, {}},        {202, {}},
    {203, {}},        {204, {3, 203}},
    {206, {3, 12, 203}}, {207, {7}},
    {208, {10}},      {209, {3, 14}},
    {210, {4, 7, 207}}, {212, {13, 206, 207}},
    {213, {3, 9}},    {214, {5, 211, 502}},
    {215, {3, 9, 13, 202, 213}}, {216, {}},
    {217, {}},        {219, {500, 502}},
    {221, {207}},     {223, {}},
    {225, {}},        {226, {206}},
    {227, {}},        {228, {9, 202}},
    {229, {}},        {230, {}},
    {300, {3}},       {301, {}},
    {302, {3}},       {303, {3, 7, 207}},
    {304, {3, 207}},  {305, {3}},
    {306, {}},        {307, {}},
    {308, {}},        {309, {3}},
    {310, {3}},       {400, {}},
    {450, {7}},       {500, {501}},
    {501, {503}},     {502, {}},
    {503, {}},        {504, {502}},
    {505, {207, 210, 506}}, {506, {210}},
    {508, {3, 207}},  {509, {}},
    {510, {207}},     {10000, {3}},
    {10001, {500}},   {10002, {301}},
    {10003, {502}},   {10004, {3}},
    {10005, {}},      {10006, {}},
    {10200, {450}},   {10201, {502}},
    {10202, {}},      {10203, {301}},
    {10204, {}},      {10300, {3}},
    {10301, {500}},   {10302, {3}},
    {10303, {}},      {10304, {502}},
    {10500, {}},      {10503, {}},
    {10504, {}},      {10505, {}},
    {10506, {}},      {10700, {}},
    {11000, {}},      {11001, {10}},
    {20000, {3, 202, 203}}, {20001, {3, 6}},
    {20002, {9}},     {20003, {600}},
    {20004, {201, 202}}, {20005, {450}},
    {20006, {}},      {20007, {202}},
    {20008, {}},      {20009, {}},
    {20010, {7, 506}}, {20100, {}},
    {20101, {9}},     {20102, {}},
    {20103, {}},      {20500, {3}},
    {20501, {3, 450}}, {20503, {}},
    {20504, {200}},   {20505, {}},
    {20600, {}},      {21000, {}},
};
static_assert(std::size(rows) == 106);

const std::set<int>& defaultDependencies()
{
    static const std::set<int> dependencies{1, 2};
    return dependencies;
}

void complete(ComponentHolder& holder, int type, std::set<int>& visited)
{
    // A type is looked at once per completion, so numbers the program does
    // not make cannot lead round in circles through EntityType and Position.
    if (!visited.insert(type).second)
        return;
    if (holder.getComponentAtSlot(TypeToSlot(type)))
        return;
    holder.addComponent(type);
    for (const int required : getComponentDependencies(type))
        complete(holder, required, visited);
}

} // namespace

const std::map<int, std::set<int>>& buildComponentDependencyTable()
{
    static const std::map<int, std::set<int>> table = [] {
        std::map<int, std::set<int>> built;
        for (const Row& row : rows)
        {
            std::set<int>& dependencies = built[row.type];
            dependencies = {1, 2};
            dependencies.insert(row.further.begin(), row.further.end());
        }
        return built;
    }();
    return table;
}

const std::set<int>& getComponentDependencies(int type)
{
    const std::set<int>& fallback = defaultDependencies();
    const std::map<int, std::set<int>>& table = buildComponentDependencyTable();
    const auto found = table.find(type);
    return found == table.end() ? fallback : found->second;
}

void addComponentWithDependencies(ComponentHolder& holder, int type)
{
    std::set<int> visited;
    complete(holder, type, visited);
}

void addComponentsWithDependencies(ComponentHolder& holder, const std::vector<int>& types)
{
    for (const int type : types)
        addComponentWithDependencies(holder, type);
}
