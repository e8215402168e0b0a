#pragma once
// The bare client library's reading of every row a chromatogram's detail
// load reads, the reference of the benchmarks that load chromatograms.
#include "bench/BenchDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace benchdb {

// The stored chromatogram row as the chromatogram list reads it; null when
// the query fails or the GUID does not name exactly one row.
inline std::unique_ptr<IC_Chromatogram> LoadRow(const std::string& guid)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_chromatogram where Guid = ?", {guid}, rows))
        return nullptr;
    std::vector<IC_Chromatogram*> list;
    ZrDBTool::GetInstance().FillChroms(rows, list);
    std::vector<std::unique_ptr<IC_Chromatogram>> owned(list.begin(), list.end());
    if (owned.size() != 1)
        return nullptr;
    return std::move(owned[0]);
}

using Rows = std::vector<std::vector<std::string>>;

// Every row the detail load reads, each set with a prepared statement of its
// own (kept prepared, as a careful client keeps them): the detector's series
// (decoded into doubles), the method copy, the peaks with their feature
// points, the riders with theirs, the shapes, noise and drift, slope and
// curve, the integration method with its operations and the display
// settings. The other rows are kept as their bytes.
class ReferenceLoader {
public:
    ReferenceLoader()
        : m_data(m_c.Get(), "select VarType, VarName, MType, Size, SubVarName, datas from "
                            "tb_chromdatas where ChromGuid = ? and MType = ? order by ID"),
          m_medHead(m_c.Get(), "select Guid, Name, InstrumentGuid, ColumnParam, MobilePhase from "
                               "tb_chrommedmain where ChromGuid = ?"),
          m_medValues(m_c.Get(),
                      "select * from tb_chrommed where AnalyseGuid = ? and ChromGuid = ?"),
          m_medPrograms(m_c.Get(), "select ModuleGuid, `Index`, Module, VarName, Value from "
                                   "tb_ChromMedUserProg where ChromGuid = ? and AnalyseGuid = ? "
                                   "order by `Index`"),
          m_peaks(m_c.Get(), "select p.*, fp.XIndex, fp.X, fp.Y, fp.Type from tb_peaks p join "
                             "tb_peakFPoint fp on fp.ChromGuid = p.ChromGuid and "
                             "fp.PeakNo = p.PeakNo where p.ChromGuid = ? "
                             "order by p.RetainTime, p.PeakNo, fp.Type"),
          m_riders(m_c.Get(), "select p.*, fp.XIndex, fp.X, fp.Y, fp.Type from tb_peakridings p "
                              "join tb_peakFPoint fp on fp.ChromGuid = p.ChromGuid and "
                              "fp.PeakNo = -1 and fp.RetainTime = p.RetainTime "
                              "where p.ChromGuid = ? order by p.RetainTime, fp.Type"),
          m_shapes(m_c.Get(), "select s.*, p.RetainTime from tb_peakShape s join "
                              "tb_peakShape_peaks p on p.ShapeGuid = s.ShapeGuid "
                              "where s.ChromGuid = ? order by p.RetainTime"),
          m_noise(m_c.Get(), "select * from tb_noisedrift where ChromGuid = ?"),
          m_slope(m_c.Get(), "select Size, datasslope, datascurve from tb_chromdatasslopecurve "
                             "where ChromGuid = ?"),
          m_integral(m_c.Get(), "select * from tb_chromintegralNew where ChromGuid = ?"),
          m_integralOps(m_c.Get(), "select * from tb_chromintegralop where ChromGuid = ? and "
                                   "IntegralGuid = ? order by SortIndex, ID"),
          m_range(m_c.Get(), "select * from tb_chromatogramext where ChromGuid = ?")
    {
    }

    const char* Failed() const
    {
        if (!m_c.Ok())
            return "no connection";
        for (const Statement* s : {&m_data, &m_medHead, &m_medValues, &m_medPrograms,
                                            &m_peaks, &m_riders, &m_shapes, &m_noise, &m_slope,
                                            &m_integral, &m_integralOps, &m_range})
            if (!s->Ok())
                return s->Error();
        return nullptr;
    }

    bool Load(const std::string& guid)
    {
        series.clear();
        slope.clear();
        curve.clear();
        rows.clear();
        rows.reserve(16); // the row sets are filled where they are: none moves
        // The series is fetched straight into its doubles.
        bool ok = m_data.Query(
            {guid, kDetectorMachineType}, [](const std::vector<std::string>&) {},
            [&](unsigned column, size_t length) -> char* {
                if (column != 5 || length % sizeof(double) != 0)
                    return nullptr;
                return reinterpret_cast<char*>(
                    series.emplace_back(length / sizeof(double)).data());
            });
        Rows& head = rows.emplace_back();
        ok = ok && m_medHead.Query({guid}, Keep(head));
        if (ok && !head.empty())
            ok = m_medValues.Query({head[0][0], guid}, Keep(rows.emplace_back()))
                && m_medPrograms.Query({guid, head[0][0]}, Keep(rows.emplace_back()));
        ok = ok && m_peaks.Query({guid}, Keep(*(peaks = &rows.emplace_back())))
            && m_riders.Query({guid}, Keep(rows.emplace_back()))
            && m_shapes.Query({guid}, Keep(rows.emplace_back()))
            && m_noise.Query({guid}, Keep(rows.emplace_back()))
            && m_slope.Query({guid}, [&](const std::vector<std::string>& r) {
                   const size_t n = std::atoi(r[0].c_str());
                   if (r[1].size() < n * 8 || r[2].size() < n * 8)
                       return;
                   slope.resize(n);
                   curve.resize(n);
                   std::memcpy(slope.data(), r[1].data(), n * 8);
                   std::memcpy(curve.data(), r[2].data(), n * 8);
               });
        Rows& integral = rows.emplace_back();
        ok = ok && m_integral.Query({guid}, Keep(integral));
        if (ok && !integral.empty())
            ok = m_integralOps.Query({guid, integral[0][2]}, Keep(rows.emplace_back()));
        return ok && m_range.Query({guid}, Keep(rows.emplace_back()));
    }

    std::vector<std::vector<double>> series;
    std::vector<double> slope;
    std::vector<double> curve;
    std::vector<Rows> rows;
    Rows* peaks = nullptr;

private:
    static std::function<void(const std::vector<std::string>&)> Keep(Rows& out)
    {
        return [&out](const std::vector<std::string>& r) { out.push_back(r); };
    }

    HeldConnect m_c;
    Statement m_data, m_medHead, m_medValues, m_medPrograms, m_peaks, m_riders, m_shapes,
        m_noise, m_slope, m_integral, m_integralOps, m_range;
};

}  // namespace benchdb
