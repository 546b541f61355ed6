#include "process/TimeZones.h"

#include <array>


namespace qf {
namespace {

constexpr std::array<TimeZoneEntry, kTimeZoneCount> kTimeZones{{
    {L"Dateline Standard Time", L"(UTC-12:00) International Date Line West"},
    {L"UTC-11", L"(UTC-11:00) Coordinated Universal Time-11"},
    {L"Samoa Standard Time", L"(UTC-11:00) Samoa"},
    {L"Hawaiian Standard Time", L"(UTC-10:00) Hawaii"},
    {L"Alaskan Standard Time", L"(UTC-09:00) Alaska"},
    {L"Pacific Standard Time (Mexico)", L"(UTC-08:00) Baja California"},
    {L"Pacific Standard Time", L"(UTC-08:00) Pacific Time (US & Canada)"},
    {L"US Mountain Standard Time", L"(UTC-07:00) Arizona"},
    {L"Mountain Standard Time (Mexico)", L"(UTC-07:00) Chihuahua, La Paz, Mazatlan"},
    {L"Mountain Standard Time", L"(UTC-07:00) Mountain Time (US & Canada)"},
    {L"Central America Standard Time", L"(UTC-06:00) Central America"},
    {L"Central Standard Time", L"(UTC-06:00) Central Time (US & Canada)"},
    {L"Central Standard Time (Mexico)", L"(UTC-06:00) Guadalajara, Mexico City, Monterrey"},
    {L"Canada Central Standard Time", L"(UTC-06:00) Saskatchewan"},
    {L"SA Pacific Standard Time", L"(UTC-05:00) Bogota, Lima, Quito"},
    {L"Eastern Standard Time", L"(UTC-05:00) Eastern Time (US & Canada)"},
    {L"US Eastern Standard Time", L"(UTC-05:00) Indiana (East)"},
    {L"Venezuela Standard Time", L"(UTC-04:30) Caracas"},
    {L"Paraguay Standard Time", L"(UTC-04:00) Asuncion"},
    {L"Atlantic Standard Time", L"(UTC-04:00) Atlantic Time (Canada)"},
    {L"Central Brazilian Standard Time", L"(UTC-04:00) Cuiaba"},
    {L"SA Western Standard Time", L"(UTC-04:00) Georgetown, La Paz, Manaus, San Juan"},
    {L"Pacific SA Standard Time", L"(UTC-04:00) Santiago"},
    {L"Newfoundland Standard Time", L"(UTC-03:30) Newfoundland"},
    {L"E. South America Standard Time", L"(UTC-03:00) Brasilia"},
    {L"Argentina Standard Time", L"(UTC-03:00) Buenos Aires"},
    {L"SA Eastern Standard Time", L"(UTC-03:00) Cayenne, Fortaleza"},
    {L"Greenland Standard Time", L"(UTC-03:00) Greenland"},
    {L"Montevideo Standard Time", L"(UTC-03:00) Montevideo"},
    {L"UTC-02", L"(UTC-02:00) Coordinated Universal Time-02"},
    {L"Mid-Atlantic Standard Time", L"(UTC-02:00) Mid-Atlantic"},
    {L"Azores Standard Time", L"(UTC-01:00) Azores"},
    {L"Cape Verde Standard Time", L"(UTC-01:00) Cape Verde Is."},
    {L"Morocco Standard Time", L"(UTC) Casablanca"},
    {L"UTC", L"(UTC) Coordinated Universal Time"},
    {L"GMT Standard Time", L"(UTC) Dublin, Edinburgh, Lisbon, London"},
    {L"Greenwich Standard Time", L"(UTC) Monrovia, Reykjavik"},
    {L"W. Europe Standard Time", L"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
    {L"Central Europe Standard Time", L"(UTC+01:00) Belgrade, Bratislava, Budapest, Ljubljana, Prague"},
    {L"Romance Standard Time", L"(UTC+01:00) Brussels, Copenhagen, Madrid, Paris"},
    {L"Central European Standard Time", L"(UTC+01:00) Sarajevo, Skopje, Warsaw, Zagreb"},
    {L"W. Central Africa Standard Time", L"(UTC+01:00) West Central Africa"},
    {L"Namibia Standard Time", L"(UTC+01:00) Windhoek"},
    {L"Jordan Standard Time", L"(UTC+02:00) Amman"},
    {L"GTB Standard Time", L"(UTC+02:00) Athens, Bucharest, Istanbul"},
    {L"Middle East Standard Time", L"(UTC+02:00) Beirut"},
    {L"Egypt Standard Time", L"(UTC+02:00) Cairo"},
    {L"Syria Standard Time", L"(UTC+02:00) Damascus"},
    {L"South Africa Standard Time", L"(UTC+02:00) Harare, Pretoria"},
    {L"FLE Standard Time", L"(UTC+02:00) Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"},
    {L"Israel Standard Time", L"(UTC+02:00) Jerusalem"},
    {L"E. Europe Standard Time", L"(UTC+02:00) Minsk"},
    {L"Arabic Standard Time", L"(UTC+03:00) Baghdad"},
    {L"Arab Standard Time", L"(UTC+03:00) Kuwait, Riyadh"},
    {L"Russian Standard Time", L"(UTC+03:00) Moscow, St. Petersburg, Volgograd"},
    {L"E. Africa Standard Time", L"(UTC+03:00) Nairobi"},
    {L"Iran Standard Time", L"(UTC+03:30) Tehran"},
    {L"Arabian Standard Time", L"(UTC+04:00) Abu Dhabi, Muscat"},
    {L"Azerbaijan Standard Time", L"(UTC+04:00) Baku"},
    {L"Mauritius Standard Time", L"(UTC+04:00) Port Louis"},
    {L"Georgian Standard Time", L"(UTC+04:00) Tbilisi"},
    {L"Caucasus Standard Time", L"(UTC+04:00) Yerevan"},
    {L"Afghanistan Standard Time", L"(UTC+04:30) Kabul"},
    {L"Ekaterinburg Standard Time", L"(UTC+05:00) Ekaterinburg"},
    {L"Pakistan Standard Time", L"(UTC+05:00) Islamabad, Karachi"},
    {L"West Asia Standard Time", L"(UTC+05:00) Tashkent"},
    {L"India Standard Time", L"(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi"},
    {L"Sri Lanka Standard Time", L"(UTC+05:30) Sri Jayawardenepura"},
    {L"Nepal Standard Time", L"(UTC+05:45) Kathmandu"},
    {L"Central Asia Standard Time", L"(UTC+06:00) Astana"},
    {L"Bangladesh Standard Time", L"(UTC+06:00) Dhaka"},
    {L"N. Central Asia Standard Time", L"(UTC+06:00) Novosibirsk"},
    {L"Myanmar Standard Time", L"(UTC+06:30) Yangon (Rangoon)"},
    {L"SE Asia Standard Time", L"(UTC+07:00) Bangkok, Hanoi, Jakarta"},
    {L"North Asia Standard Time", L"(UTC+07:00) Krasnoyarsk"},
    {L"China Standard Time", L"(UTC+08:00) Beijing, Chongqing, Hong Kong, Urumqi"},
    {L"North Asia East Standard Time", L"(UTC+08:00) Irkutsk"},
    {L"Singapore Standard Time", L"(UTC+08:00) Kuala Lumpur, Singapore"},
    {L"W. Australia Standard Time", L"(UTC+08:00) Perth"},
    {L"Taipei Standard Time", L"(UTC+08:00) Taipei"},
    {L"Ulaanbaatar Standard Time", L"(UTC+08:00) Ulaanbaatar"},
    {L"Tokyo Standard Time", L"(UTC+09:00) Osaka, Sapporo, Tokyo"},
    {L"Korea Standard Time", L"(UTC+09:00) Seoul"},
    {L"Yakutsk Standard Time", L"(UTC+09:00) Yakutsk"},
    {L"Cen. Australia Standard Time", L"(UTC+09:30) Adelaide"},
    {L"AUS Central Standard Time", L"(UTC+09:30) Darwin"},
    {L"E. Australia Standard Time", L"(UTC+10:00) Brisbane"},
    {L"AUS Eastern Standard Time", L"(UTC+10:00) Canberra, Melbourne, Sydney"},
    {L"West Pacific Standard Time", L"(UTC+10:00) Guam, Port Moresby"},
    {L"Tasmania Standard Time", L"(UTC+10:00) Hobart"},
    {L"Vladivostok Standard Time", L"(UTC+10:00) Vladivostok"},
    {L"Magadan Standard Time", L"(UTC+11:00) Magadan"},
    {L"Central Pacific Standard Time", L"(UTC+11:00) Solomon Is., New Caledonia"},
    {L"New Zealand Standard Time", L"(UTC+12:00) Auckland, Wellington"},
    {L"UTC+12", L"(UTC+12:00) Coordinated Universal Time+12"},
    {L"Fiji Standard Time", L"(UTC+12:00) Fiji"},
    {L"Kamchatka Standard Time", L"(UTC+12:00) Petropavlovsk-Kamchatsky - Old"},
    {L"Tonga Standard Time", L"(UTC+13:00) Nuku'alofa"},
}};

std::vector<TimeZoneChoice>& ZoneChoiceList() {
    static std::vector<TimeZoneChoice> choices;
    return choices;
}

}  // namespace

std::span<const TimeZoneEntry> TimeZoneTable() { return kTimeZones; }

const TimeZoneEntry* TimeZoneByNumber(int number) {
    if (number < 1 || number > kTimeZoneCount) return nullptr;
    return &kTimeZones[static_cast<size_t>(number - 1)];
}

const std::vector<TimeZoneChoice>& TimeZoneChoices() { return ZoneChoiceList(); }

void BuildTimeZoneList() {
    std::vector<TimeZoneChoice>& choices = ZoneChoiceList();
    choices.clear();
    int number = 1;
    for (const TimeZoneEntry& entry : kTimeZones) choices.push_back({number++, entry.name, entry.display});
}

}  // namespace qf
