// shop: a small catalogue in a database, shown with a data grid (row
// numbers, paging through StartRow and MaxRows from the query string, a
// link per product, colours from the grid's events) and a data-bound list
// of categories that filters the grid and remembers the choice.
//
// The catalogue lives in SQLite, in shop.db next to the program (or the
// file that SHOP_DB names); the first request creates and fills it. With
// SHOP_PG set to a libpq connection string the same catalogue lives on a
// PostgreSQL server instead.
#include <calvane/calvane.h>
#include <calvane/PgDB/PgDB.h>
#include <calvane/SQLiteDB/SQLiteDB.h>

using namespace calvane;

namespace {

// Written so that SQLite and PostgreSQL both take it; running it again
// changes nothing.
const char* const kCatalogue = R"SQL(
CREATE TABLE IF NOT EXISTS category (name VARCHAR(20) PRIMARY KEY);
CREATE TABLE IF NOT EXISTS product (id INTEGER PRIMARY KEY, name VARCHAR(80) NOT NULL,
  category VARCHAR(20) NOT NULL, price NUMERIC(8,2), added DATE);
CREATE INDEX IF NOT EXISTS product_by_category ON product (category, id);
INSERT INTO category VALUES ('Tea'), ('Coffee'), ('Cups'), ('Books') ON CONFLICT DO NOTHING;
INSERT INTO product VALUES
  (1, 'Assam', 'Tea', 4.50, '2026-01-05'), (2, 'Darjeeling', 'Tea', 6.20, '2026-01-05'),
  (3, 'Earl Grey', 'Tea', 3.90, '2026-02-11'), (4, 'Sencha', 'Tea', 7.80, '2026-02-11'),
  (5, 'Rooibos', 'Tea', 3.10, '2026-03-02'), (6, 'Lapsang Souchong', 'Tea', 8.40, '2026-03-02'),
  (7, 'Mocha', 'Coffee', 9.90, '2026-01-20'), (8, 'Java', 'Coffee', 8.70, '2026-01-20'),
  (9, 'Kona', 'Coffee', 24.00, '2026-04-01'), (10, 'Robusta', 'Coffee', 5.60, '2026-04-01'),
  (11, 'Espresso blend', 'Coffee', 7.25, '2026-05-15'), (12, 'Mug', 'Cups', 6.00, '2026-02-01'),
  (13, 'Teacup & saucer', 'Cups', 12.50, '2026-02-01'), (14, 'Espresso cup', 'Cups', 4.75, '2026-06-09'),
  (15, 'The Book of Tea', 'Books', 11.95, '2026-03-21'), (16, 'Coffee atlas', 'Books', 29.00, '2026-07-04'),
  (17, '<b>Bold</b> & "quoted" <script>document.title="pwned"</script>', 'Books', 1.00, '2026-08-08')
  ON CONFLICT DO NOTHING;
)SQL";

const int kPageSize = 5;

class TShopModule : public TDataModule {
public:
    explicit TShopModule(TComponent* AOwner) : TDataModule(AOwner) {
        FProducts = NewQuery("Products");
        FProducts->SetSQL("SELECT id, name, category, price, added FROM product"
                          " WHERE :category = '' OR category = :category ORDER BY id");
        FCategories = NewQuery("Categories");
        FCategories->SetSQL("SELECT name FROM category ORDER BY name");
        auto* categorySource = new TDataSource(this);
        categorySource->SetName("CategorySource");
        categorySource->SetDataSet(FCategories);

        FCategoryList = new THttpDBSelect(this);
        FCategoryList->SetName("category");  // the form variable follows the name
        FCategoryList->Items().Add("All");
        FCategoryList->SetAutoRemember(true);
        FCategoryList->SetDataSource(categorySource);
        FCategoryList->SetDataField("name");

        CreateGrid();
        FPage = new THttpMaster(this);
        FPage->SetName("Page");
        FPage->SetTitle("Calvane shop");
        FPage->SetOnHtmlBody([this] { PutBody(); });

        auto* engine = new TGeneralHttpEngine(this);
        engine->SetName("Engine");
        engine->SetOnExecRequest([this](TObject*) { FPage->Put(); });
    }

private:
    TCustomQuery* NewQuery(const std::string& Name) {
        TCustomQuery* q;
        const std::string pg = GetEnvVar("SHOP_PG");
        if (!pg.empty()) {
            auto* p = new TPgQuery(this);
            p->SetConnectionString(pg);
            q = p;
        } else {
            auto* s = new TSQLiteQuery(this);
            const std::string file = GetEnvVar("SHOP_DB");
            s->SetDatabaseName(file.empty() ? "shop.db" : file);
            q = s;
        }
        q->SetName(Name);
        return q;
    }

    void CreateGrid() {
        FGrid = new THttpDBGrid(this);
        FGrid->SetName("Grid");
        FGrid->SetDataSet(FProducts);
        FGrid->Title().SetCaption("Products");
        FGrid->Title().SetBold(true);
        FGrid->Header().SetBGColor(0x704214);  // dark blue (red is the lowest byte)
        FGrid->Header().SetTextColor(0xFFFFFF);
        FGrid->Style().SetCellPadding(true);
        FGrid->Style().SetCellPaddingWidth(4);
        FGrid->Content().SetRecordNumber(true);
        FGrid->Content().SetMaxRows(kPageSize);
        // Every other row light; dear products in red.
        FGrid->SetOnCustomiseRow([](TObject*, TColor&, TColor& BG) {
            if (THttpDBGrid::RowNumber() % 2 == 0) BG = 0xF5EFE8;
        });
        FGrid->SetOnCustomiseField([this](TObject*, TField* Field, std::string&, std::string& Link, std::string&,
                                          TFieldWidthType&, TColor& Text, TColor&, TFontSize&, bool& Bold, bool&,
                                          bool&, bool& NoWrap) {
            if (Field->FieldName() == "name") {
                // The link is HTML of the handler's making: its parts are encoded here.
                Link = EncodeSpecChar(ScriptName() + "?category=" + URLEncode(FCategory) +
                                      "&start=" + IntToStr(FStart) + "&id=" + FProducts->FieldByName("id")->AsString());
                NoWrap = true;
            } else if (Field->FieldName() == "price" && Field->AsFloat() >= 10) {
                Text = 0x0000C0;
                Bold = true;
            }
        });
    }

    // The first request creates and fills the catalogue.
    void EnsureCatalogue() {
        try {
            FCategories->Open();
        } catch (const Exception&) {
            FCategories->SetSQL(kCatalogue);
            FCategories->ExecSQL();
            FCategories->SetSQL("SELECT name FROM category ORDER BY name");
            FCategories->Open();
        }
    }

    void ReadRequest() {
        FCategory = FCategoryList->Get();
        if (FCategory == "All") FCategory.clear();
        FStart = StrToIntDef(FormVar("start", "1"), 1);
        if (FStart < 1) FStart = 1;
        FChosen = FormVar("id", "");
    }

    void PutBody() {
        ReadRequest();
        EnsureCatalogue();
        FProducts->Close();
        FProducts->ParamByName("category").SetAsString(FCategory);
        FProducts->Open();
        TField* price = FProducts->FieldByName("price");
        price->SetDisplayFormat("0.00");
        price->SetDisplayLabel("Price");
        FProducts->FieldByName("id")->SetVisible(false);
        FProducts->FieldByName("name")->SetDisplayLabel("Product");
        FProducts->FieldByName("category")->SetDisplayLabel("Category");
        FProducts->FieldByName("added")->SetDisplayLabel("Added");
        FProducts->FieldByName("added")->SetDisplayFormat("dd mmm yyyy");

        PutLine("<H1>Calvane shop</H1>");
        PutLine("<FORM METHOD=\"GET\" ACTION=\"" + EncodeSpecChar(ScriptName()) + "\">Category: ");
        FCategoryList->Put();
        PutLine("<INPUT TYPE=\"SUBMIT\" ID=\"filter\" VALUE=\"Show\"></FORM>");
        PutChosen();
        FGrid->Content().SetStartRow(FStart);
        FGrid->Put();
        PutPaging();
        FProducts->Close();
        FCategories->Close();
    }

    void PutChosen() {
        if (FChosen.empty()) return;
        for (FProducts->First(); !FProducts->Eof(); FProducts->Next())
            if (FProducts->FieldByName("id")->AsString() == FChosen)
                PutLine("<P ID=\"chosen\">You chose " + EncodeSpecChar(FProducts->FieldByName("name")->AsString()) +
                        " for " + FieldText(*FProducts->FieldByName("price")) + ".</P>");
        FProducts->First();
    }

    void PutPaging() {
        const int64_t count = FProducts->RecordCount();
        const std::string base = ScriptName() + "?category=" + URLEncode(FCategory) + "&start=";
        std::string line = "<P ID=\"paging\">" + IntToStr(count) + " products. ";
        if (FStart > 1)
            line += "<A ID=\"prev\" HREF=\"" + EncodeSpecChar(base + IntToStr(std::max(1, FStart - kPageSize))) +
                    "\">Previous</A> ";
        if (FStart + kPageSize <= count)
            line += "<A ID=\"next\" HREF=\"" + EncodeSpecChar(base + IntToStr(FStart + kPageSize)) + "\">Next</A>";
        PutLine(line + "</P>");
    }

    TCustomQuery* FProducts = nullptr;
    TCustomQuery* FCategories = nullptr;
    THttpDBSelect* FCategoryList = nullptr;
    THttpDBGrid* FGrid = nullptr;
    THttpMaster* FPage = nullptr;
    std::string FCategory;
    std::string FChosen;
    int32_t FStart = 1;
};

}  // namespace

int main(int argc, char** argv) {
    SetUtf8Text(true);  // text is UTF-8 (see the README)
    Application.Initialize(argc, argv);
    Application.CreateForm<TShopModule>();  // answers the request, then ends the process
    Application.Run();
}
