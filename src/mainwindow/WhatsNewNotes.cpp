/*
 * Holds the release notes in Italian and English, and decides whether the newest one has been
 * seen. whatsNewEntries builds the list for the given screens: texts about the notch turn empty
 * where there is no notch home, entry() drops empty bullets, and withTitles() drops notes left
 * without a title. The first entry that remains is the newest. hasUnseenWhatsNew compares its
 * version with the one stored in the settings, and markSeen stores it. Both must be given the same
 * screens, because the screens can change which entry comes first.
 */
#include "mainwindow/WhatsNewNotes.h"

#include "core/AppInfo.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

namespace WhatsNewNotes {

namespace {
// The Italian text comes first and the English second; both are plain strings, so a swapped pair
// compiles and shows the wrong language. The choice is made when the list is built and only the
// chosen text is kept. A list held across a language change therefore keeps the old language, and
// has to be built again to follow it.
QString tr(const QString& italian, const QString& english)
{
    return translate(italian, english);
}

// Each note of the list is made here, so this is the one place where bullets are cleaned. The
// title is passed on as it is, even when empty, since withTitles() judges it later on the finished
// list. A note whose bullets all go but whose title stays is kept and shows no bullets. bullets is
// taken by value, so it can be trimmed in place.
WhatsNewEntry entry(const QString& version, const QString& date, const QString& title, QStringList bullets)
{
    // An empty and a null QString compare equal, so this removes both kinds. In 1.6.5 the second
    // of three bullets is about the notch: without a notch home it arrives empty and two are left.
    // Without this step the panel would be handed a blank bullet.
    bullets.removeAll(QString());
    // The values fill the fields in the order they are declared. The first three are all strings,
    // so a swap would still compile, and a date in the version's place would then be compared with
    // the stored version.
    return { version, date, title, bullets };
}

// The notes with a title left out go whole.
QList<WhatsNewEntry> withTitles(QList<WhatsNewEntry> entries)
{
    // An empty title stands for a note that is mainly about the notch, and the note goes with
    // whatever other bullets it has. Without a notch home this removes 1.6.6, 1.6.4 and 1.6.1,
    // including the bullet of 1.6.6 on the QR code and two general ones of 1.6.1. The list then
    // starts with 1.6.5, 1.6.3, 1.6.2. The entries left keep their order, which newestVersion
    // relies on.
    entries.removeIf([](const WhatsNewEntry& e) { return e.title.isEmpty(); });
    return entries;
}
} // namespace

// clang-format off
QList<WhatsNewEntry> whatsNewEntries(const NotchedScreen& screens)
{
    // A text about the notch: empty, and left out, where no notch home exists (Linux screens have no notch).
    const bool notchHome = notchHomeExists(screens);
    // The flag is worked out once per list, so all the texts of one list agree on it. Wrapping a
    // bullet hides that bullet alone, while wrapping a title hides the whole release. A general
    // bullet that must show on each system therefore belongs under a title that is not wrapped, as
    // in 1.6.5, where the title stays and only the Agentic Mode bullet depends on the notch.
    const auto aboutTheNotch = [notchHome](const QString& text) { return notchHome ? text : QString(); };
    // The order written here is the order used: nothing sorts the list, and newestVersion takes
    // the first entry. A new release goes on top, with a version string of its own, because that
    // string is what gets stored as seen. Rewording an older note, or adding bullets to the top
    // one, does not bring the unseen mark back. Where there is no notch home, a release with a
    // wrapped title does not raise the mark either: with 1.6.6 on top, the newest there is still
    // 1.6.5. The versions need not be consecutive.
    return withTitles({
        entry(QStringLiteral("1.6.6"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), aboutTheNotch(tr(QStringLiteral("Il logo rientra nella notch insieme al riquadro"), QStringLiteral("The logo slides back into the notch with the card"))),
            {
                aboutTheNotch(tr(QStringLiteral("Quando il riquadro di un agente si richiude nella notch, il logo scivola al suo posto insieme al riquadro: prima saltava di lato e finiva mezzo tagliato sotto la fotocamera."),
                    QStringLiteral("When an agent's card closes back into the notch, the logo slides home together with the card: before, it jumped sideways and ended up half hidden under the camera."))),
                tr(QStringLiteral("Il codice QR per scaricare Quenvale su iPhone ora ha il logo al centro."),
                    QStringLiteral("The QR code to get Quenvale on iPhone now has the logo in the middle.")),
            }),
        entry(QStringLiteral("1.6.5"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), tr(QStringLiteral("Correggi dalla cronologia, Modalità Agentica per tutti"), QStringLiteral("Correct from your history, Agentic Mode for everyone")),
            {
                tr(QStringLiteral("Nella cronologia delle Dettature c'è «Correggi»: sistemi la parola sbagliata e Quenvale se la ricorda dalla volta dopo."),
                    QStringLiteral("Your Dictations history now has \"Correct\": fix the wrong word and Quenvale remembers it from then on.")),
                aboutTheNotch(tr(QStringLiteral("La Modalità Agentica arriva per tutti: collega Claude Code o Codex da Impostazioni › MCP, la notch ti avvisa quando un agente finisce o ti fa una domanda e rispondi a voce. Finché non la colleghi resta spenta e non invia nulla."),
                    QStringLiteral("Agentic Mode is here for everyone: connect Claude Code or Codex from Settings › MCP, the notch tells you when an agent finishes or asks you something, and you reply by voice. Until you connect it, it stays off and sends nothing."))),
                tr(QStringLiteral("Una dettatura non va più persa se un agente ti scrive mentre parli: la ritrovi nella cronologia."),
                    QStringLiteral("A dictation is no longer lost if an agent writes to you while you're speaking: you'll find it in your history.")),
            }),
        entry(QStringLiteral("1.6.4"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), aboutTheNotch(tr(QStringLiteral("La barra in basso parla come il notch"), QStringLiteral("The bottom bar speaks like the notch"))),
            {
                aboutTheNotch(tr(QStringLiteral("Chi sceglie la barra in basso ora vede gli stessi messaggi di chi sceglie il notch: il testo di ogni passaggio, la conferma quando cambi il tasto, l'onda mentre provi a dettare. Prima la barra restava muta."),
                    QStringLiteral("If you choose the bottom bar you now get the same messages as the notch: the text for each step, the confirmation when you change the shortcut, the wave while you practise dictating. The bar used to stay silent."))),
                aboutTheNotch(tr(QStringLiteral("Nel passaggio «Facciamo conoscenza» scegli la lingua in cui parli: appena la scegli, al posto del mappamondo compare la sua bandiera nella tua barra o nel notch."),
                    QStringLiteral("In the \"Let's get to know you\" step you pick the language you speak: as soon as you do, its flag replaces the globe in your bar or notch."))),
                aboutTheNotch(tr(QStringLiteral("Il riquadro che compare a fine onboarding se ne va da solo appena inizi a dettare, e la barra (o il notch) si apre subito per ascoltarti."),
                    QStringLiteral("The card at the end of onboarding leaves on its own as soon as you start dictating, and the bar (or notch) opens right away to listen."))),
            }),
        entry(QStringLiteral("1.6.3"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), tr(QStringLiteral("La pulizia in cloud ora vale per tutti"), QStringLiteral("Cloud cleanup now applies to everyone")),
            {
                tr(QStringLiteral("Nella 1.6.2 la pulizia in cloud non veniva usata nel momento che conta, quello subito dopo che smetti di parlare: il computer provava ancora ad accendere il motore locale. Ora ci passa sempre, e chi non ha scaricato nessun modello riceve comunque il testo con punteggiatura e maiuscole."),
                    QStringLiteral("In 1.6.2 cloud cleanup wasn't used at the moment that counts, right after you stop speaking: your computer still tried to start the local engine. Now it always goes through the cloud, and people who never downloaded a model still get text with punctuation and capitals.")),
            }),
        entry(QStringLiteral("1.6.2"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), tr(QStringLiteral("La dettatura non ti fa più aspettare"), QStringLiteral("Dictation no longer keeps you waiting")),
            {
                tr(QStringLiteral("La pulizia del testo ora avviene sui nostri server, come già la trascrizione: niente più modello da 2,5 GB da scaricare, e niente attesa mentre si carica. Prima, la prima dettatura dopo un po' di pausa poteva prendere sette secondi anche per due parole."),
                    QStringLiteral("Text cleanup now runs on our servers, just like transcription: no more 2.5 GB model to download, and no waiting while it loads. Before, the first dictation after a pause could take seven seconds even for two words.")),
                tr(QStringLiteral("L'audio viene compresso prima di partire: una dettatura lunga sale in un decimo dei dati di prima, e su una linea lenta si sente tutto."),
                    QStringLiteral("Audio is compressed before it leaves your computer: a long dictation uploads a tenth of the data it used to, and on a slow connection you feel the difference.")),
                tr(QStringLiteral("Il riquadro di fine onboarding ha lo stesso aspetto degli altri avvisi, senza illustrazione."),
                    QStringLiteral("The card at the end of onboarding now looks like the other notices, with no illustration.")),
            }),
        entry(QStringLiteral("1.6.1"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), aboutTheNotch(tr(QStringLiteral("Quenvale può vivere nel notch"), QStringLiteral("Quenvale can live in the notch"))),
            {
                aboutTheNotch(tr(QStringLiteral("Scegli dove sta la dettatura durante l'onboarding, o in Impostazioni › Aspetto: la barra in basso come sempre, oppure il notch dello schermo, dove l'onda si anima mentre parli."),
                    QStringLiteral("Choose where dictation lives during onboarding, or in Settings › Appearance: the bar at the bottom as always, or the screen's notch, where the wave animates while you speak."))),
                tr(QStringLiteral("Mentre detti, un indicatore compare accanto al punto in cui finirà il testo, con le parole dettate: dentro il campo, in ogni app."),
                    QStringLiteral("While you dictate, an indicator appears next to the spot where your text will land, with the words you've said: inside the field, in any app.")),
                tr(QStringLiteral("«cloud» non diventa più «Claude» nelle frasi che contengono «ai» o «code», che in italiano sono parole comuni."),
                    QStringLiteral("\"cloud\" no longer turns into \"Claude\" in sentences containing the Italian words \"ai\" or \"code\".")),
            }),
        entry(QStringLiteral("1.6.0"), tr(QStringLiteral("Settembre 2026"), QStringLiteral("September 2026")), tr(QStringLiteral("La dettatura è la stessa su ogni computer"), QStringLiteral("Dictation is the same on every computer")),
            {
                tr(QStringLiteral("La trascrizione ora avviene sui nostri server (whisper-large-v3): più precisa su nomi, email e termini tecnici, e con la stessa velocità su un computer di quattro anni fa e su uno di oggi. Il dizionario, lo stile e gli snippet lavorano come prima. Senza rete si torna al motore locale."),
                    QStringLiteral("Transcription now runs on our servers (whisper-large-v3): more accurate on names, emails and technical terms, and just as fast on a four-year-old computer as on a new one. Dictionary, style and snippets work exactly as before. Offline, the local engine takes over.")),
                tr(QStringLiteral("Il testo compare tutto insieme appena è pronto. Se preferisci vederlo scritto lettera per lettera, l'animazione è un interruttore in Impostazioni › Dettatura."),
                    QStringLiteral("Text appears all at once as soon as it's ready. If you prefer watching it typed letter by letter, the animation is a switch in Settings › Dictation.")),
            }),
        entry(QStringLiteral("1.5.9"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Suoni rivisti, e gli errori non fanno più rumore"), QStringLiteral("Sounds reviewed, and errors no longer make noise")),
            {
                tr(QStringLiteral("Quando una dettatura non va a buon fine non senti più niente: l'avviso resta a schermo. Un suono d'errore serve a chi non sta guardando, ma mentre detti stai guardando per forza."),
                    QStringLiteral("When a dictation doesn't go through you no longer hear anything: the notice stays on screen. An error sound is for people who aren't looking, and while dictating you are.")),
                tr(QStringLiteral("Il suono di fine dettatura è più corto e più sordo, e quello di annullamento non somiglia più a quello di fine: ora si distinguono senza guardare lo schermo."),
                    QStringLiteral("The end-of-dictation sound is shorter and softer, and the cancel sound no longer resembles it: you can tell them apart without looking.")),
                tr(QStringLiteral("I titoli dei riquadri in Insights usano il font del sito. Le voci della barra laterale non vanno più a capo, e passando il mouse sugli interruttori non compare più l'alone grigio."),
                    QStringLiteral("The panel titles in Insights use the website's font. Sidebar items no longer wrap, and hovering a switch no longer shows a grey halo.")),
            }),
        entry(QStringLiteral("1.5.8"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Highlights parte al primo click, e nella tua lingua"), QStringLiteral("Highlights works on the first click, and in your language")),
            {
                tr(QStringLiteral("Il pulsante Highlights non rispondeva finché non cambiavi scheda. Ora carica i dati quando lo premi."),
                    QStringLiteral("The Highlights button did nothing until you switched tabs. It now loads your data when you press it.")),
                tr(QStringLiteral("La card seguiva la lingua della dettatura invece di quella dell'app: con l'app in inglese usciva in italiano. Ora segue l'interfaccia."),
                    QStringLiteral("The card followed your dictation language instead of the app's: with the app in English it came out in Italian. It now follows the interface.")),
                tr(QStringLiteral("Card rifatta: numeri più grandi che riempiono lo spazio, le icone delle tue tre app più usate ingrandite e con la loro didascalia."),
                    QStringLiteral("Card reworked: bigger numbers that fill the space, and the icons of your three most-used apps enlarged, with a caption.")),
                tr(QStringLiteral("Nell'impronta vocale trovi la barra a riposo della dettatura: passandoci sopra si apre nel box «Dictate» come sempre, e premendo il tasto diventa la pillola."),
                    QStringLiteral("In the voice print you now find the dictation resting bar: hover it and it opens into the \"Dictate\" box as always, press the key and it becomes the pill.")),
            }),
        entry(QStringLiteral("1.5.7"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Le tue tre app sulla card, e la pillola vera nell'impronta"), QStringLiteral("Your top three apps on the card, and the real pill in the voice print")),
            {
                tr(QStringLiteral("La card Highlights porta le icone vere delle tre app in cui detti di più, prese dal tuo computer, che entrano una dopo l'altra. Il titolo ora usa il font del sito."),
                    QStringLiteral("The Highlights card carries the real icons of the three apps you dictate in most, taken from your computer, appearing one after the other. The title now uses the font from the website.")),
                tr(QStringLiteral("Nell'impronta vocale la pillola non è più una copia somigliante: è la stessa che vedi quando detti, con le sue barre, al centro del riquadro."),
                    QStringLiteral("In the voice print the pill is no longer a lookalike copy: it's the very same one you see when you dictate, with its own bars, centred in the panel.")),
            }),
        entry(QStringLiteral("1.5.6"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("La tua card, del colore che vuoi"), QStringLiteral("Your card, in the colour you want")),
            {
                tr(QStringLiteral("Highlights ora apre un riquadro: vedi la card con le tue statistiche e scegli fra quattro colori prima di condividerla. Prima il pulsante apriva subito la condivisione e scoprivi com'era fatta solo dopo averla mandata a qualcuno."),
                    QStringLiteral("Highlights now opens a panel: you see the card with your stats and pick one of four colours before sharing it. Before, the button went straight to sharing and you found out how it looked only after sending it to someone.")),
                tr(QStringLiteral("Mentre registri l'impronta vocale compare la pillola della dettatura, con le barre che si muovono: si vede che il microfono sente davvero. Il pulsante «Registra» non c'è più — si registra col tasto con cui detti, e si rifà tenendolo premuto di nuovo."),
                    QStringLiteral("While you record your voice print the dictation pill appears, bars moving: you can see the microphone is actually picking you up. The \"Record\" button is gone — you record with the key you dictate with, and redo it by holding the key again.")),
            }),
        entry(QStringLiteral("1.5.5"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("L'impronta vocale si registra col tasto della dettatura"), QStringLiteral("Your voice print is recorded with the dictation key")),
            {
                tr(QStringLiteral("Nel foglio dell'impronta vocale ora registri tenendo premuto il tasto con cui detti, non cliccando: l'impronta deve somigliare a come parli quando detti davvero, e col mouse la si registrava con una postura che nella dettatura non hai mai."),
                    QStringLiteral("In the voice print sheet you now record by holding the same key you dictate with, instead of clicking: your voice print should sound like you when you actually dictate, and with the mouse you were recording in a posture you never have while dictating.")),
                tr(QStringLiteral("Le email che ricevi sono state rifatte da capo: nuovo disegno, e dicono il gesto giusto per dettare."),
                    QStringLiteral("The emails you receive have been redesigned from scratch, and they now name the right gesture for dictating.")),
            }),
        entry(QStringLiteral("1.5.4"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Questo pannello era rimasto indietro"), QStringLiteral("This panel had fallen behind")),
            {
                tr(QStringLiteral("Le Novità si fermavano alla 1.5.0 e le tre versioni uscite dopo non comparivano qui: le trovi qui sotto. Ora un test impedisce di pubblicare una versione senza la sua voce."),
                    QStringLiteral("What's new stopped at 1.5.0 and the three releases after it never showed up here: you'll find them below. A test now stops a version from shipping without its entry.")),
            }),
        entry(QStringLiteral("1.5.3"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Il gergo e il registro della tua azienda, in due file"), QStringLiteral("Your company's jargon and register, in two files")),
            {
                tr(QStringLiteral("Pacchetti condivisibili: un'azienda prepara una volta i propri termini tecnici e il proprio registro di scrittura, li esporta in due file separati, e chiunque nel team li importa. Lo stile importato diventa l'ultima card di ogni categoria, con l'anteprima della conversazione resa con quelle regole."),
                    QStringLiteral("Shareable packages: a company prepares its technical terms and its writing register once, exports them as two separate files, and anyone on the team imports them. The imported style becomes the last card in every category, with a preview of the conversation rendered in those rules.")),
                tr(QStringLiteral("Highlights: in Insights, in alto a destra, un pulsante che genera l'immagine delle tue statistiche da condividere. Mostra solo i numeri che esistono davvero."),
                    QStringLiteral("Highlights: in Insights, top right, a button that turns your stats into an image you can share. It only shows numbers that actually exist.")),
                tr(QStringLiteral("Il livello di scrittura ora è per account: due persone sullo stesso computer non si scambiano più il registro."),
                    QStringLiteral("Your writing level is now per account: two people on the same computer no longer swap registers.")),
                tr(QStringLiteral("Con «Nessuna pulizia» il livello di scrittura resta applicato — prima valeva nelle email e non nelle chat — e il modello non viene più caricato quando non serve."),
                    QStringLiteral("With \"No cleanup\" your writing level still applies — before it worked in email but not in chats — and the model is no longer loaded when it isn't needed.")),
            }),
        entry(QStringLiteral("1.5.1"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("In terminale scrivi come hai dettato"), QStringLiteral("In the terminal it writes what you dictated")),
            {
                tr(QStringLiteral("In terminale e negli editor di codice il dizionario personale corregge l'ortografia ma non tocca più le maiuscole: «claude» resta «claude», senza punto finale."),
                    QStringLiteral("In terminals and code editors your dictionary still fixes spelling but no longer touches capitals: \"claude\" stays \"claude\", with no trailing period.")),
                tr(QStringLiteral("«Elimina account» ora elimina davvero l'account dai nostri server, non solo le dettature sincronizzate."),
                    QStringLiteral("\"Delete account\" now really deletes your account from our servers, not just your synced dictations.")),
            }),
        entry(QStringLiteral("1.5.0"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Parte al primo colpo, e l'accesso si fa dal sito"), QStringLiteral("Starts on the first try, and you sign in on the web")),
            {
                tr(QStringLiteral("Alt e Alt+Spazio non vanno più premuti due volte: erano quattro difetti diversi che si sommavano, dai bottoni dell'overlay che non chiudevano la sessione ai tasti che Quenvale scriveva e scambiava per i tuoi."),
                    QStringLiteral("Alt and Alt+Space no longer need a second press: it was four separate faults stacking up, from the overlay buttons that never closed the session to the keys Quenvale typed and mistook for yours.")),
                tr(QStringLiteral("I modelli non si riavviano più a metà caricamento: la prima dettatura dopo l'avvio è molto più rapida."),
                    QStringLiteral("The models no longer restart mid-load: the first dictation after launch is much faster.")),
                tr(QStringLiteral("L'accesso si fa sul sito e non più dentro l'app: un solo modulo invece di tre, e si torna qui da soli."),
                    QStringLiteral("Signing in happens on the website instead of inside the app: one form instead of three, and you come back here automatically.")),
                tr(QStringLiteral("Sezione Stile e chat dell'assistente ridisegnate; la pagina Dettatura mostra le ultime cinque, il resto è in Insights."),
                    QStringLiteral("Style section and assistant chat redesigned; the Dictation page shows the last five, the rest lives in Insights.")),
            }),
        entry(QStringLiteral("1.4.7"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Quando qualcosa non va, ora te lo dice"), QStringLiteral("When something goes wrong, it now tells you")),
            {
                tr(QStringLiteral("Il testo non finisce più nell'app sbagliata se cambi finestra mentre Quenvale trascrive."),
                    QStringLiteral("Your text no longer lands in the wrong app if you switch windows while Quenvale is transcribing.")),
                tr(QStringLiteral("Campo password, clip troppo corta, Quenvale in pausa: prima erano silenzi, ora sono messaggi."),
                    QStringLiteral("Password field, clip too short, Quenvale paused: these used to be silence, now they're messages.")),
                tr(QStringLiteral("Le impostazioni di condivisione dati sono separate per account: se avevi dato il consenso, ti viene richiesto una volta."),
                    QStringLiteral("Data sharing settings are now per account: if you had given consent, you'll be asked once more.")),
            }),
        entry(QStringLiteral("1.4.3"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Interruttori leggibili in modalità scura"), QStringLiteral("Readable switches in dark mode")),
            {
                tr(QStringLiteral("In modalità scura un interruttore acceso ora è verde: prima era una pillola bianca, quasi identica a quella spenta."),
                    QStringLiteral("In dark mode a switch that's on is green now: it used to be a white pill, almost identical to an off one.")),
            }),
        entry(QStringLiteral("1.4.2"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("La scorciatoia te la scegli tu"), QStringLiteral("Your shortcut, your keys")),
            {
                tr(QStringLiteral("Scorciatoia di dettatura completamente personalizzabile: apri Impostazioni → Generale → Scorciatoie e premi i tasti che vuoi."),
                    QStringLiteral("Fully customisable dictation shortcut: open Settings → General → Shortcuts and press whatever keys you want.")),
                tr(QStringLiteral("Il Dizionario è solo una sezione della barra laterale: non è più anche nelle Impostazioni, e l'interruttore dei termini automatici sta lì accanto ai termini."),
                    QStringLiteral("The Dictionary is just a sidebar section now: it's no longer duplicated in Settings, and the automatic-terms switch sits right next to the terms.")),
            }),
        entry(QStringLiteral("1.4.1"), tr(QStringLiteral("Agosto 2026"), QStringLiteral("August 2026")), tr(QStringLiteral("Barra più pulita e Impostazioni in ordine"), QStringLiteral("A cleaner bar and tidier Settings")),
            {
                tr(QStringLiteral("La barra di dettatura ha un solo stile: la pillola scura. Il riquadro a onda non c'è più, e a riposo resta una barretta sottile a filo del bordo — anche agganciata ai lati."),
                    QStringLiteral("The dictation bar now has a single style: the dark pill. The waveform box is gone, and at rest it stays a thin bar flush with the edge — even docked to the sides.")),
                tr(QStringLiteral("Impostazioni riordinate in cinque sezioni chiare: Generale, Dettatura, Aspetto, Suoni e avvisi, Avanzate."),
                    QStringLiteral("Settings reorganised into five clear sections: General, Dictation, Appearance, Sounds and alerts, Advanced.")),
                tr(QStringLiteral("La modalità email ha una sezione tutta sua: tasto e colore insieme, in Aspetto."),
                    QStringLiteral("Email mode gets its own section: key and colour together, under Appearance.")),
            }),
        entry(QStringLiteral("1.2.6"), tr(QStringLiteral("Luglio 2026"), QStringLiteral("July 2026")), tr(QStringLiteral("Stile, pausa e questa finestra Novità"), QStringLiteral("Style, pause and this What's new panel")),
            {
                tr(QStringLiteral("Le schede della sezione Stile ora si cambiano davvero: ogni contesto (personali, lavoro, email, altro) tiene il suo tono."),
                    QStringLiteral("The tabs in the Style section actually switch now: every context (personal, work, email, other) keeps its own tone.")),
                tr(QStringLiteral("Metti in pausa Quenvale e la barretta di dettatura sparisce dallo schermo; riattivalo e torna al suo posto."),
                    QStringLiteral("Pause Quenvale and the dictation bar leaves your screen; turn it back on and it returns right where it was.")),
                tr(QStringLiteral("Da questa icona vedi cosa cambia a ogni aggiornamento."),
                    QStringLiteral("This icon shows you what changes with every update.")),
            }),
        entry(QStringLiteral("1.2.0"), tr(QStringLiteral("Luglio 2026"), QStringLiteral("July 2026")), tr(QStringLiteral("Insights"), QStringLiteral("Insights")),
            {
                tr(QStringLiteral("Nuova sezione Insights con statistiche vocali reali (parole, ritmo, costanza)."),
                    QStringLiteral("A new Insights section with real voice stats (words, pace, consistency).")),
            }),
        entry(QStringLiteral("1.0.0"), tr(QStringLiteral("Luglio 2026"), QStringLiteral("July 2026")), tr(QStringLiteral("Quenvale è arrivato"), QStringLiteral("Quenvale is here")),
            {
                tr(QStringLiteral("Dettatura offline con pulizia AI in tempo reale, in qualsiasi app."),
                    QStringLiteral("Offline dictation with real-time AI cleanup, in any app.")),
                tr(QStringLiteral("Dizionario personale e snippet integrati."),
                    QStringLiteral("Personal dictionary and snippets built in.")),
            }),
    });
}
// clang-format on

QString newestVersion(const QList<WhatsNewEntry>& entries, const QString& appVersion)
{
    // first() needs a list that is not empty, so the check comes before it, and appVersion is the
    // answer for an empty one. With a notch home the list gives "1.6.6", without one "1.6.5". The
    // newest is found by position and not by comparing versions, which as plain text would put
    // "1.10.0" before "1.9.0".
    return entries.isEmpty() ? appVersion : entries.first().version;
}

// A difference in either direction counts as unseen; there is no notion of older or newer here.
// Stored "1.6.5" against newest "1.6.6" is unseen, and "1.6.6" against "1.6.6" is seen. Stored
// "1.6.6" against "1.6.5" is unseen too, which can come about when the version was stored with a
// notch home and is read without one.
bool isUnseen(const QString& storedVersion, const QString& newest)
{
    return storedVersion != newest;
}

// Only reads: asking does not mark anything as seen, which is left to markSeen. Each call builds
// and translates the whole list to look at its first version, so the answer is better kept than
// asked for at every repaint, as WhatsNewButton does with its own flag.
bool hasUnseenWhatsNew(const UserDefaults& defaults, const NotchedScreen& screens)
{
    const QString stored = readSetting(defaults, SettingsKeys::whatsNewLastSeenVersion);
    // appVersion() matters only when no note is left for these screens. Otherwise the program's
    // own version plays no part, so a release that adds no entry does not raise the mark.
    return isUnseen(stored, newestVersion(whatsNewEntries(screens), appVersion()));
}

// Stores the very value hasUnseenWhatsNew compares with. After it, the same screens give "seen"
// until another version heads the list, and calling it again stores the same value. The language
// does not matter, as the version strings are not translated. The two functions have to keep the
// same expression for the newest version, or the mark could stay on after the notes were opened.
void markSeen(UserDefaults& defaults, const NotchedScreen& screens)
{
    // The version written is that of the newest note, not the program's. If the program were at
    // 1.6.7 with 1.6.6 as its top note, storing "1.6.7" would differ from "1.6.6" at the next
    // check and leave the notes unseen for good.
    writeSetting(
        defaults, SettingsKeys::whatsNewLastSeenVersion, newestVersion(whatsNewEntries(screens), appVersion()));
}

} // namespace WhatsNewNotes
