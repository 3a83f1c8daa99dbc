"""Translation checks run by gen_catalog.py: a catalog that breaks them fails the build.

Each locale file lists only the keys it has its own text for, so the key sets themselves say which
texts are translated. The lists below fix those sets: Traditional Chinese takes the Simplified text
for the keys whose Chinese is the same in both scripts, and thirteen locales translate one shared
set and show English for every other key, except a few keys that copy a shared text.
"""

LOCALES = ["ar", "arz", "bn", "de", "es", "fr", "hi", "id", "ja", "pcm", "pt", "ru", "ur", "zh", "zh_Hant"]
PARTIAL = ["ar", "arz", "bn", "de", "es", "fr", "hi", "id", "ja", "pcm", "pt", "ru", "ur"]

# How many of a locale's own texts are the English text itself (city names, "Manual", and most of
# the Nigerian Pidgin set).
SAME_AS_ENGLISH = {"zh": 0, "zh_Hant": 0, "ar": 0, "arz": 0, "bn": 0, "de": 10, "es": 7, "fr": 9, "hi": 0,
                   "id": 13, "ja": 0, "pcm": 64, "pt": 6, "ru": 0, "ur": 0}

# Arabic and Egyptian Arabic use the same words in exactly this many shared texts.
ARABIC_SHARED_TEXTS = 55

# Separate keys of different screens that must read the same in every locale.
EQUAL_PAIRS = [
    ("environmentLatitude", "modeLatitude"),
    ("environmentLongitude", "modeLongitude"),
    ("retry", "toolRetry"),
    ("modelUsageCompleted", "discoveryCompleted"),
    ("toolCategoryRandom", "discoveryRandom"),
]
# A key outside the shared set that copies a shared key's text in the partial locales, so that the
# pair above reads the same there too.
COPIES_OF_SHARED = {"toolCategoryRandom": "discoveryRandom"}
# The usage total reads "Total" in English but takes the dice sum's wording in Chinese.
ENGLISH_EQUAL = [("modelUsageTotal", "toolDiceTotal")]
CHINESE_EQUAL = [("modelUsageTotal", "toolDiceSum")]

# Texts that name the product in the partial locales; privacyNetwork there must not name it.
NAMING_PRODUCT = ["checklistReminderForeground", "discoveryExploreHelp", "privacyLocalData", "privacyNetworkTitle"]
PRODUCT = "Velk"
FULL_NAMES = {"zh": "Velk 岚栖", "zh_Hant": "Velk 嵐棲"}

# Keys whose Chinese is the same in both scripts: Traditional Chinese has no text of its own for them.
INHERITED_FROM_SIMPLIFIED = [
    "aiAssistant", "allTools", "appUpdateInstall", "appUpdateLatest", "chatAnalysis", "chatReasoningActive",
    "chatRemoveAttachment", "clockAfterWork", "clockAfternoon", "clockBeforeWork", "clockBeijing", "clockBerlin",
    "clockCountryBr", "clockCountryIn", "clockCountryJp", "clockCurrentZone", "clockDawn", "clockDayOff",
    "clockDaytime", "clockDelhi", "clockEarlyNight", "clockMorning", "clockNighttime", "clockNoon", "clockParis",
    "dashboardModeHome", "dashboardModeTravel", "dashboardProfileDelivery", "dashboardProfileGeneral",
    "dateDayBeforeYesterday", "dateYesterday", "directoryReadFull", "discoveryActiveModel", "discoveryCompleted",
    "discoveryDaily", "discoveryFifteenDays", "discoveryMonthly", "discoveryNewTool", "discoverySixMonths",
    "discoverySpecificTool", "discoveryThreeDays", "environmentElevation", "environmentNearbyCity", "favoriteTools",
    "fuelEconomy", "fuelLocate", "inactiveKeep", "inactiveLastUsed", "inactiveRemove", "inactiveRemoved",
    "jsonTool", "modeLocationAccuracy", "modePosition", "modePrecipitation", "modeWeatherClear", "modeWeatherRain",
    "modeWeatherSnow", "modeWeatherStorm", "modelActions", "modelUsageCancelled", "modelUsageCompleted",
    "modelUsageReasoning", "moreTools", "myTab", "recentTools", "removeFavorite", "themeDark", "themeLight",
    "toolAxisPitch", "toolCategoryWisdom", "toolConsumption", "toolDays", "toolDiceHighest", "toolDiceLowest",
    "toolDiceSidesValue", "toolDraw", "toolExpression", "toolFormatJson", "toolLapFastest", "toolLapSlowest",
    "toolNoteSubmit", "toolShare", "toolStop", "toolTimerSeconds", "toolTrimLines", "toolbox",
]

# The keys the thirteen partially translated locales translate; every other key shows English there.
SHARED_KEYS = [
    "chatDropContent", "chatToggleTimestamp", "checklistReminder", "checklistReminderDue",
    "checklistReminderEnabled", "checklistReminderForeground", "checklistReminderOff", "checklistReminderRepeat",
    "checklistReminderSaved", "checklistReminderSnooze", "checklistReminderSound", "clockAfterWork",
    "clockAfternoon", "clockBeforeWork", "clockBeijing", "clockBerlin", "clockCalendarUnknown", "clockCallNow",
    "clockCountryAe", "clockCountryBr", "clockCountryCn", "clockCountryDe", "clockCountryFr", "clockCountryGb",
    "clockCountryIn", "clockCountryJp", "clockCountryKr", "clockCountryUs", "clockCurrentZone", "clockDawn",
    "clockDayOff", "clockDaytime", "clockDelhi", "clockDubai", "clockDusk", "clockEarlyNight", "clockHoliday",
    "clockLateNight", "clockLondon", "clockMorning", "clockNewYork", "clockNighttime", "clockNoHoliday",
    "clockNoon", "clockParis", "clockRecommendation", "clockSanFrancisco", "clockSaoPaulo", "clockSeoul",
    "clockTokyo", "clockTryLater", "clockVerifyHoliday", "clockWorkHours", "clockWorkStatus", "clockWorking",
    "clockZonePicker", "dateDayBeforeYesterday", "dateYesterday", "directoryUnreachable", "discoveryChooseTool",
    "discoveryCopyContent", "discoveryExploreApps", "discoveryExploreHelp", "discoveryRandom",
    "discoverySpecificTool", "discoveryTopicMode", "discoveryViewToday", "environmentRequestNotice",
    "environmentUseDeviceLocation", "fuelAutomatic", "fuelCurrency", "fuelCurrencySearch", "fuelCurrencyUnset",
    "fuelDistance", "fuelEconomy", "fuelLocate", "fuelManual", "fuelMetricDefaults", "fuelNeeded", "fuelNewPrice",
    "fuelPrice", "fuelPriceUnit", "fuelSelectedPlace", "fuelSettings", "fuelSystemRegion", "jsonExpected",
    "jsonExtraIssue", "jsonIssueAt", "jsonKeyIssue", "jsonRemove", "jsonRepair", "jsonStringIssue", "jsonUndo",
    "jsonValid", "jsonValueIssue", "languageSaveFailed", "languageTitle", "modeAddTask", "modeWeatherForecast",
    "modeWeatherForecastUnavailable", "privacyAgreementTitle", "privacyLocalData", "privacyLocalDataTitle",
    "privacyNetwork", "privacyNetworkTitle", "privacyPermissions", "privacyPermissionsTitle", "systemLanguage",
    "themeDark", "themeLight", "themeSaveFailed", "themeSystem", "themeTitle", "toolNoteSubmit", "userCenter",
]

# Texts whose exact wording matters: the title, the language words and where the JSON findings put
# their arguments.
FIXED_TEXTS = {
    "zh": {
        "appTitle": "Velk 岚栖",
        "languageTitle": "语言",
        "systemLanguage": "跟随系统",
    },
    "zh_Hant": {
        "appTitle": "Velk 嵐棲",
        "languageTitle": "語言",
        "systemLanguage": "跟隨系統",
    },
    "ar": {
        "appTitle": "Velk",
        "languageTitle": "اللغة",
        "systemLanguage": "لغة الجهاز",
        "jsonExpected": "أضف أو صحّح {expected}",
        "jsonIssueAt": "السطر {line}، العمود {column} · {message}",
    },
    "arz": {
        "appTitle": "Velk",
        "languageTitle": "اللغة",
        "systemLanguage": "زي لغة الجهاز",
        "jsonExpected": "ضيف أو صلّح {expected}",
        "jsonIssueAt": "السطر {line}، العمود {column} · {message}",
    },
    "bn": {
        "appTitle": "Velk",
        "languageTitle": "ভাষা",
        "systemLanguage": "ডিভাইসের ভাষা",
        "jsonExpected": "{expected} যোগ করুন বা ঠিক করুন",
        "jsonIssueAt": "লাইন {line}, কলাম {column} · {message}",
    },
    "de": {
        "appTitle": "Velk",
        "languageTitle": "Sprache",
        "systemLanguage": "Gerätesprache",
        "jsonExpected": "{expected} ergänzen oder korrigieren",
        "jsonIssueAt": "Zeile {line}, Spalte {column} · {message}",
    },
    "es": {
        "appTitle": "Velk",
        "languageTitle": "Idioma",
        "systemLanguage": "Idioma del dispositivo",
        "jsonExpected": "Añade o corrige {expected}",
        "jsonIssueAt": "Línea {line}, columna {column} · {message}",
    },
    "fr": {
        "appTitle": "Velk",
        "languageTitle": "Langue",
        "systemLanguage": "Langue de l’appareil",
        "jsonExpected": "Ajouter ou corriger {expected}",
        "jsonIssueAt": "Ligne {line}, colonne {column} · {message}",
    },
    "hi": {
        "appTitle": "Velk",
        "languageTitle": "भाषा",
        "systemLanguage": "डिवाइस की भाषा",
        "jsonExpected": "{expected} जोड़ें या ठीक करें",
        "jsonIssueAt": "पंक्ति {line}, कॉलम {column} · {message}",
    },
    "id": {
        "appTitle": "Velk",
        "languageTitle": "Bahasa",
        "systemLanguage": "Bahasa perangkat",
        "jsonExpected": "Tambahkan atau perbaiki {expected}",
        "jsonIssueAt": "Baris {line}, kolom {column} · {message}",
    },
    "ja": {
        "appTitle": "Velk",
        "languageTitle": "言語",
        "systemLanguage": "端末の言語に合わせる",
        "jsonExpected": "{expected} を追加または修正してください",
        "jsonIssueAt": "{line} 行 {column} 列 · {message}",
    },
    "pcm": {
        "appTitle": "Velk",
        "languageTitle": "Language",
        "systemLanguage": "Use di language for your device",
        "jsonExpected": "Add or correct {expected}",
        "jsonIssueAt": "Line {line}, column {column} · {message}",
    },
    "pt": {
        "appTitle": "Velk",
        "languageTitle": "Idioma",
        "systemLanguage": "Idioma do dispositivo",
        "jsonExpected": "Adicione ou corrija {expected}",
        "jsonIssueAt": "Linha {line}, coluna {column} · {message}",
    },
    "ru": {
        "appTitle": "Velk",
        "languageTitle": "Язык",
        "systemLanguage": "Язык устройства",
        "jsonExpected": "Добавьте или исправьте {expected}",
        "jsonIssueAt": "Строка {line}, столбец {column} · {message}",
    },
    "ur": {
        "appTitle": "Velk",
        "languageTitle": "زبان",
        "systemLanguage": "سسٹم کی زبان",
        "jsonExpected": "{expected} شامل کریں یا درست کریں",
        "jsonIssueAt": "سطر {line}، کالم {column} · {message}",
    },
}


def _parent(tag):
    return {"en": None, "zh_Hant": "zh"}.get(tag, "en")


def check(catalogs):
    """catalogs: {"en": every key's English value, tag: the locale file's own values}. Returns problems."""
    en = catalogs["en"]
    problems = []

    def resolve(tag, key):
        while tag is not None:
            if key in catalogs.get(tag, {}):
                return catalogs[tag][key]
            tag = _parent(tag)
        return en[key]

    missing = [tag for tag in LOCALES if tag not in catalogs]
    if missing:
        return [f"locale file(s) missing: {', '.join(missing)}"]

    every_key = set(en)
    inherited = set(INHERITED_FROM_SIMPLIFIED)
    shared = set(SHARED_KEYS)
    for name, keys in (("inherited", inherited), ("shared", shared)):
        unknown = sorted(keys - every_key)
        if unknown:
            problems.append(f"{name} list names unknown key(s): {', '.join(unknown)}")
    if len(inherited) != 86 or len(shared) != 115:
        problems.append(f"expected 86 inherited and 115 shared keys, the lists hold {len(inherited)} and {len(shared)}")

    expected_keys = {"zh": every_key, "zh_Hant": every_key - inherited}
    expected_keys.update({tag: shared | set(COPIES_OF_SHARED) for tag in PARTIAL})
    for tag in LOCALES:
        own = catalogs[tag]
        lacking = sorted(expected_keys[tag] - set(own))
        surplus = sorted(set(own) - expected_keys[tag])
        if lacking:
            problems.append(f"{tag}: {len(lacking)} key(s) without a text of their own, first: {', '.join(lacking[:5])}")
        if surplus:
            problems.append(f"{tag}: {len(surplus)} key(s) that must not have a text of their own, first: "
                            f"{', '.join(surplus[:5])}")
        # Counted over the translated texts; a copy of a shared text is counted once, as its original.
        same = sorted(k for k in own if k in en and k not in COPIES_OF_SHARED and own[k] == en[k])
        if len(same) != SAME_AS_ENGLISH[tag]:
            problems.append(f"{tag}: {len(same)} text(s) equal to English, expected {SAME_AS_ENGLISH[tag]}"
                            + (f": {', '.join(same[:12])}" if same else ""))
        for key, text in FIXED_TEXTS[tag].items():
            if resolve(tag, key) != text:
                problems.append(f"{tag}: {key} must be {text!r}, is {resolve(tag, key)!r}")

    # A Traditional text of its own that equals the Simplified one belongs in the inherited list.
    for key in sorted(set(catalogs["zh_Hant"]) & set(catalogs["zh"])):
        if catalogs["zh_Hant"][key] == catalogs["zh"][key]:
            problems.append(f"zh_Hant: {key} repeats the Simplified text; it should be inherited")
    for tag in ("zh", "zh_Hant"):
        for key in every_key:
            if isinstance(resolve(tag, key), dict):
                problems.append(f"{tag}: {key} must be one form with the count in digits, not plural forms")

    shared_arabic = sum(1 for k in shared if k in catalogs["ar"] and catalogs["ar"].get(k) == catalogs["arz"].get(k))
    if shared_arabic != ARABIC_SHARED_TEXTS:
        problems.append(f"ar/arz: {shared_arabic} shared text(s) are the same, expected {ARABIC_SHARED_TEXTS}")

    for tag in ["en"] + LOCALES:
        for a, b in EQUAL_PAIRS:
            if resolve(tag, a) != resolve(tag, b):
                problems.append(f"{tag}: {a} and {b} must be the same text")
        for a, b in ENGLISH_EQUAL if tag not in ("zh", "zh_Hant") else CHINESE_EQUAL:
            if resolve(tag, a) != resolve(tag, b):
                problems.append(f"{tag}: {a} and {b} must be the same text")

    for tag in PARTIAL:
        for key in NAMING_PRODUCT:
            if PRODUCT not in catalogs[tag].get(key, PRODUCT):
                problems.append(f"{tag}: {key} must name {PRODUCT}")
        if PRODUCT in catalogs[tag].get("privacyNetwork", ""):
            problems.append(f"{tag}: privacyNetwork must not name the product")
    # The Chinese full name stands in the title and at the start of the local-data notice only.
    for tag, full_name in FULL_NAMES.items():
        for key in sorted(every_key):
            text = resolve(tag, key)
            if isinstance(text, str) and full_name[len(PRODUCT) + 1:] in text:
                if key not in ("appTitle", "privacyLocalData") or not text.startswith(full_name):
                    problems.append(f"{tag}: {key} must write the product name as {PRODUCT}")
        if not resolve(tag, "privacyLocalData").startswith(full_name):
            problems.append(f"{tag}: privacyLocalData must start with {full_name}")
    return problems
