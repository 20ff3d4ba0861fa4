/* Firebird 3 cursors read through their fields: cursor.field and
   :cursor.field of FOR SELECT ... AS CURSOR and of a declared cursor that
   FETCH reads without INTO, in conditions and assignments. Written for the
   Renoval tests. */

create table stock (
    id integer not null primary key,
    name varchar(30),
    qty integer
);

create table stock_report (
    line_no integer not null,
    name varchar(30),
    qty integer,
    note varchar(20)
);

insert into stock values (1, 'bolt', 10);
insert into stock values (2, 'nut', 0);
insert into stock values (3, 'washer', -2);
insert into stock values (4, 'pin', null);
commit;

set term ^ ;

create procedure stock_lines returns (line_no integer, name varchar(30), note varchar(20)) as
  declare c cursor for (select id, name, qty from stock order by id);
begin
  line_no = 0;
  for select id, name, qty from stock order by id as cursor cr do
  begin
    line_no = line_no + 1;
    name = cr.name;
    if (cr.qty > 0) then note = 'in stock';
    else if (:cr.qty < 0) then note = 'owed ' || (-:cr.qty);
    else note = coalesce(cr.qty, 'unknown');
    suspend;
  end
  open c;
  fetch c;
  while (row_count > 0) do
  begin
    line_no = line_no + 1;
    name = :c.name || '#' || c.id;
    note = iif(c.qty is null, 'no count', :c.qty);
    suspend;
    fetch c;
  end
  close c;
end^

execute block as
  declare k cursor for (select name, qty from stock where qty is not null);
  declare n integer = 0;
begin
  open k;
  while (1 = 1) do
  begin
    fetch k;
    if (row_count = 0) then leave;
    n = n + 1;
    insert into stock_report (line_no, name, qty, note) values (:n, :k.name, k.qty, 'block');
  end
  close k;
end^

set term ; ^

insert into stock_report (line_no, name, note)
  select line_no + 100, name, note from stock_lines;
commit;
