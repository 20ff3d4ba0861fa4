// Titles and button captions of the message dialogs in eleven languages.
#include "support/dialogs/MessDlgs.h"

namespace support {

namespace {

// The row number is the language number, so a new language goes at the end and kLanguageCount
// grows with it. Within a row the titles follow TMsgDlgType from mtWarning to mtConfirmation and
// the captions follow TMsgDlgBtn: row 4 with mbCancel (3) gives "Abbrechen". Reordering an enum
// without this table would put wrong captions on buttons whose results stay the same. There is no
// title for mtCustom, whose index 4 lies past the array, so a caller must test for it first.
const TMsgLanguage kLanguages[kLanguageCount] = {
    // 0 English
    {{"Warning", "Error", "Information", "Confirm"},
     {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All",
      "Help"}},
    // 1 Russian
    {{"Предупреждение", "Ошибка", "Информация", "Подтверждение"},
     {"Да", "Нет", "OK", "Отмена", "Прервать", "Повторить", "Пропустить", "Все", "Нет для всех",
      "Да для всех", "Помощь"}},
    // 2 Portuguese
    {{"Aviso", "Erro", "Informação", "Confirmação"},
     {"Sim", "Não", "OK", "Cancelar", "Abortar", "Repetir", "Ignorar", "Todos", "Não para todos",
      "Sim para todos", "Ajuda"}},
    // 3 Turkish
    {{"Uyarı", "Hata", "Bilgi", "Onay"},
     {"Evet", "Hayır", "Tamam", "İptal", "Durdur", "Yeniden dene", "Yoksay", "Tümü", "Tümüne hayır",
      "Tümüne evet", "Yardım"}},
    // 4 German
    {{"Warnung", "Fehler", "Information", "Bestätigung"},
     {"Ja", "Nein", "OK", "Abbrechen", "Abbruch", "Wiederholen", "Ignorieren", "Alle", "Alle nein",
      "Alle ja", "Hilfe"}},
    // 5 Dutch
    {{"Waarschuwing", "Fout", "Informatie", "Bevestiging"},
     {"Ja", "Nee", "OK", "Annuleren", "Afbreken", "Opnieuw", "Negeren", "Alles", "Nee op alles",
      "Ja op alles", "Help"}},
    // 6 French
    {{"Avertissement", "Erreur", "Information", "Confirmation"},
     {"Oui", "Non", "OK", "Annuler", "Abandonner", "Réessayer", "Ignorer", "Tous", "Non à tout",
      "Oui à tout", "Aide"}},
    // 7 Greek
    {{"Προειδοποίηση", "Σφάλμα", "Πληροφορία", "Επιβεβαίωση"},
     {"Ναι", "Όχι", "OK", "Άκυρο", "Διακοπή", "Επανάληψη", "Παράβλεψη", "Όλα", "Όχι σε όλα",
      "Ναι σε όλα", "Βοήθεια"}},
    // 8 Spanish
    {{"Advertencia", "Error", "Información", "Confirmación"},
     {"Sí", "No", "Aceptar", "Cancelar", "Abortar", "Reintentar", "Ignorar", "Todos", "No a todo",
      "Sí a todo", "Ayuda"}},
    // 9 Italian
    {{"Avviso", "Errore", "Informazione", "Conferma"},
     {"Sì", "No", "OK", "Annulla", "Interrompi", "Riprova", "Ignora", "Tutti", "No a tutti",
      "Sì a tutti", "Aiuto"}},
    // 10 Bulgarian
    {{"Предупреждение", "Грешка", "Информация", "Потвърди"},
     {"Да", "Не", "OK", "Отказ", "Прекръсни", "Повтори", "Пропусни", "Всички", "Не за всички",
      "Да за всички", "Помощ"}},
};

} // namespace

// The row is returned by reference into a constant table, so it stays valid for the whole run. The
// number is signed, hence both bounds are tested: 10 gives Bulgarian, while 11 and -1 give row 0.
const TMsgLanguage& MsgLanguage(int Language) {
    return Language >= 0 && Language < kLanguageCount ? kLanguages[Language] : kLanguages[0];
}

} // namespace support
