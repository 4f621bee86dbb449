#include "common/entity/title.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/split.h"
#include "common/util/tostring.h"

namespace cp
{

Title::Title(Entity* entity)
    : BaseComponent(entity, Type, Slot), title(std::make_shared<ut::Localization::NamedFormat>())
{
}

Title::Title(const Title& other)
    : BaseComponent(other), title(std::make_shared<ut::Localization::NamedFormat>(*other.title))
{
}

Title& Title::operator=(const Title& other)
{
    *title = *other.title;
    return *this;
}

void Title::setTitle(const std::string& text, const Arguments& arguments)
{
    title->text = text;
    title->arguments = ut::toPluralForms(arguments);
    changed();
}

void Title::setTitleArguments(const Arguments& arguments)
{
    title->arguments = ut::toPluralForms(arguments);
    changed();
}

Title::Arguments Title::getTitleArguments() const
{
    return ut::toStrings(title->arguments);
}

std::string Title::getTranslatedTitle() const
{
    return ut::Localization::translate(*title);
}

void Title::changed()
{
    markForSync(true);
    receivers.notify([this](CallbackReceiver& receiver) { receiver.onTitleChanged(*this); });
}

void Title::serialize(IOutDataStream& out) const
{
    out << *title;
}

void Title::deserialize(IInDataStream& in)
{
    in >> *title;
}

void Title::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void Title::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void Title::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    for (const auto& [key, value] : title->arguments)
    {
        keys.push_back(key);
        texts.push_back(value.singular);
    }
    table.setCurrentRow(row.getIndex());
    table.set("title", title->text);
    table.set("title_keys", ut::join(keys, "|"));
    table.set("title_args", ut::join(texts, "|"));
}

void Title::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    title->arguments.clear();
    table.setCurrentRow(row.getIndex());
    title->text = table.get<std::string>("title", "");
    const std::vector<std::string> keys = ut::split(table.get<std::string>("title_keys", ""), "|");
    const std::vector<std::string> texts = ut::split(table.get<std::string>("title_args", ""), "|");
    // A "|" inside a saved text shifts the pieces; such a title keeps no values.
    if (keys.size() != texts.size())
        return;
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        if (!keys[i].empty())
            title->arguments.emplace_back(keys[i], ut::PluralForm(texts[i]));
    }
}

BaseComponent* Title::clone() const
{
    return new Title(*this);
}

} // namespace cp
